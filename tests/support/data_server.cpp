#include "support/data_server.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Orvanel::test {

namespace {

constexpr int start_timeout_ms = 30000;
constexpr int stop_timeout_ms = 10000;

std::string script_path() {
    const char* source = std::getenv("ORVANEL_SOURCE_DIR");
    std::string root = source && *source ? source : ORVANEL_SOURCE_TREE;
    return root + "/tests/e2e/data_server.py";
}

// Reads the child's start-up lines until "ready", waiting at most the time limit.
std::vector<std::string> read_start_lines(int fd) {
    std::vector<std::string> lines;
    std::string pending;
    int remaining = start_timeout_ms;
    while (remaining > 0) {
        pollfd p{fd, POLLIN, 0};
        const auto before = std::chrono::steady_clock::now();
        int r = ::poll(&p, 1, remaining);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buffer[512];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("the data server ended before it was ready");
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (lines.back() == "ready") return lines;
        }
        remaining -= static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - before)
                                          .count());
    }
    throw std::runtime_error("the data server did not get ready in time");
}

int port_from(const std::vector<std::string>& lines, const std::string& key) {
    for (const auto& line : lines)
        if (line.rfind(key + " ", 0) == 0) return std::atoi(line.c_str() + key.size() + 1);
    return 0;
}

}  // namespace

data_server::data_server(const options& opts) : options_(opts) {
    folder_.make_folder("root");
    const std::string credentials = folder_.write("credentials", options_.user + ":" + options_.password);
    ::chmod(credentials.c_str(), 0600);

    std::vector<std::string> args = {"python3",         script_path(),          "--root",
                                     folder_ / "root",  "--credentials-file",   credentials,
                                     "--request-log",   folder_ / "requests",   "--watch-stdin"};
    if (options_.tls) {
        args.push_back("--tls-dir");
        args.push_back(folder_ / "tls");
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    int rc = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start the data server: ") + std::strerror(rc));
    }
    stdin_fd_ = in[1];
    try {
        auto lines = read_start_lines(out[0]);
        ::close(out[0]);
        port_ = port_from(lines, "port");
        tls_port_ = port_from(lines, "tls-port");
        if (port_ == 0 || (options_.tls && tls_port_ == 0))
            throw std::runtime_error("the data server gave no port");
    } catch (...) {
        ::close(out[0]);
        stop();
        throw;
    }
}

data_server::~data_server() { stop(); }

void data_server::stop() {
    if (stdin_fd_ >= 0) {
        ::close(stdin_fd_);
        stdin_fd_ = -1;
    }
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        if (::poll(&p, 1, stop_timeout_ms) <= 0) ::kill(pid_, SIGKILL);
        ::close(pidfd);
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void data_server::put(const std::string& name, const std::string& content) const {
    folder_.write("root/" + name, content);
}

std::string data_server::file_path(const std::string& name) const { return folder_ / ("root/" + name); }

std::string data_server::url(const std::string& path, bool credentials) const {
    return "http://" + (credentials ? options_.user + ":" + options_.password + "@" : std::string()) +
           "127.0.0.1:" + std::to_string(port_) + path;
}

std::string data_server::tls_url(const std::string& path, bool credentials) const {
    return "https://" + (credentials ? options_.user + ":" + options_.password + "@" : std::string()) +
           "127.0.0.1:" + std::to_string(tls_port_) + path;
}

std::string data_server::ca_file() const { return folder_ / "tls/cert.pem"; }

std::vector<std::string> data_server::requests() const {
    std::vector<std::string> lines;
    std::string text = read_text(folder_ / "requests");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace Orvanel::test
