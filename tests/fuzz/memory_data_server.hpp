// A data server inside the fuzz process that answers from files held in memory.
// It is the HTTP proxy of every transfer (the proxy variables of the
// environment point at it), so no request leaves the process, whatever address
// a page call names:
//   GET http://<host>/app_server?...  the file "app_server.json" (the directory)
//   GET http://<host>/<name>          the file <name>, 404 when there is none
// both with basic authentication by the user name and password given, 401
// otherwise; any other request (another host, a CONNECT for https) answers 403.
//
// Threads: one thread of its own accepts the connections, on the loopback
// interface, one at a time, and closes each after its answer. put() may be
// called from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/package_files.hpp"
#include "fuzz_support.hpp"

namespace Orvanel::fuzz {

class memory_data_server {
public:
    // password as the user types it, without percent escapes.
    memory_data_server(std::string host, std::string user, std::string password)
        : host_(std::move(host)), credentials_(std::move(user) + ":" + std::move(password)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            fail("no loopback port for the data server");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~memory_data_server() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    memory_data_server(const memory_data_server&) = delete;
    memory_data_server& operator=(const memory_data_server&) = delete;

    void put(const std::string& name, const std::string& content) {
        std::lock_guard lock(mutex_);
        files_[name] = content;
    }

    // The address to give as the proxy of every transfer.
    std::string proxy_address() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            answer(connection);
            ::close(connection);
        }
    }

    // Reads the request head (a GET has no body), at most 64 KiB, waiting at
    // most five seconds for each part of it.
    static std::string read_head(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < (64u << 10)) {
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 5000) <= 0) break;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        return head;
    }

    bool authorised(const std::string& head) const {
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string field = "\r\nauthorization: basic ";
        const std::size_t at = lower.find(field);
        if (at == std::string::npos) return false;
        const std::size_t start = at + field.size();
        const std::string encoded = head.substr(start, head.find("\r\n", start) - start);
        try {
            return app::decode_base64(encoded) == credentials_;
        } catch (const std::exception&) {
            return false;
        }
    }

    // The status and body for one request head.
    std::pair<int, std::string> reply_for(const std::string& head) {
        const std::string prefix = "GET http://" + host_ + "/";
        const std::size_t line_end = head.find("\r\n");
        if (head.compare(0, prefix.size(), prefix) != 0 || line_end == std::string::npos) return {403, "forbidden"};
        const std::string target = head.substr(prefix.size(), head.rfind(' ', line_end) - prefix.size());
        std::string name = target.substr(0, target.find_first_of("?#"));
        if (!authorised(head)) return {401, "unauthorised"};
        if (name == "app_server") name = "app_server.json";
        std::lock_guard lock(mutex_);
        const auto file = files_.find(name);
        if (file == files_.end()) return {404, "not found"};
        return {200, file->second};
    }

    void answer(int connection) {
        const std::string head = read_head(connection);
        const auto [status, body] = reply_for(head);
        const char* reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : status == 404 ? "Not Found" : "Forbidden";
        std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                               "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n";
        if (status == 401) response += "WWW-Authenticate: Basic realm=\"data\"\r\n";
        response += "\r\n" + body;
        for (std::size_t sent = 0; sent < response.size();) {
            const ssize_t n = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::string host_;
    std::string credentials_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::thread thread_;
};

}  // namespace Orvanel::fuzz
