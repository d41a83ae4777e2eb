// Installing a package archive from the local data server on loopback, against
// the one-pass shell baseline
//     curl -s URL | tee download.zip | md5sum   followed by   unzip -q download.zip
// run side by side: each iteration runs both, in alternating order, on a fresh
// target. The install runs in a child process (bench_install_archive), so that
// its peak resident memory is its own; the archive sizes 50 and 100 MB show
// whether that peak grows with the archive.
//
// The reported time is the install's; the counters give the medians of both,
// their ratio (install / baseline), the install's two stages (download with the
// checksum; unpacking and the move), its peak and start-up resident memory, and
// the largest peak among the baseline's processes.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/data_server.hpp"
#include "support/demo_packages.hpp"
#include "support/temp_folder.hpp"
#include "support/zip_writer.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace Orvanel;

constexpr int small_entry_count = 300;
constexpr const char* large_entry_name = "data/voice.data";

// Deterministic bytes of six bits each, which deflate to about three quarters:
// voice data that compresses a little, as real packages do.
class byte_source {
public:
    explicit byte_source(std::uint64_t seed) : state_(seed) {}

    void fill(char* out, std::size_t size) {
        for (std::size_t i = 0; i < size; i += 8) {
            std::uint64_t word = next();
            for (std::size_t j = i; j < std::min(size, i + 8); ++j, word >>= 8) out[j] = static_cast<char>(word & 0x3F);
        }
    }

    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

struct process_result {
    int status = -1;
    double seconds = 0;
    std::string output;    // standard output
};

// Runs argv with standard output in output_file and waits for it.
process_result run_process(const std::vector<std::string>& args, const std::string& output_file) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    process_result result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + args[0]);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = test::read_text(output_file);
    return result;
}

struct archive {
    std::string url;
    std::string md5_base64;
    std::string md5_hex;  // as md5sum prints it
    std::uintmax_t bytes = 0;
    std::uintmax_t large_entry_bytes = 0;
};

// The data server and the archives it serves, made once per run.
class bench_data {
public:
    const archive& archive_of(int megabytes) {
        auto found = archives_.find(megabytes);
        if (found == archives_.end()) found = archives_.emplace(megabytes, make_archive(megabytes)).first;
        return found->second;
    }

    const test::temp_folder& work() const { return work_; }

private:
    // One large entry and a few hundred small ones (1 to 32 KiB), the whole
    // archive close to the given size. The large entry is written to a file
    // first and read from there, so this process never holds it in memory.
    archive make_archive(int megabytes) {
        byte_source bytes(static_cast<std::uint64_t>(megabytes));
        std::vector<test::zip_entry> entries;
        entries.push_back({"voice.info", "[voice]\nname = Bench\nlanguage = bench\nformat = 3\nrevision = 0\n"});
        std::uintmax_t small_total = 0;
        for (int i = 0; i < small_entry_count; ++i) {
            std::string data(1024 + bytes.next() % (31 * 1024), '\0');
            bytes.fill(data.data(), data.size());
            small_total += data.size();
            char name[32];
            std::snprintf(name, sizeof name, "data/units/u%03d.lab", i);
            entries.push_back({name, std::move(data)});
        }
        // Deflate leaves about 0.76 of these bytes.
        const auto target = static_cast<std::uintmax_t>(megabytes) * 1000 * 1000;
        const std::uintmax_t large = target * 4 / 3 - small_total;
        const std::string source = work_ / ("large-" + std::to_string(megabytes) + ".bin");
        {
            std::ofstream out(source, std::ios::binary | std::ios::trunc);
            std::vector<char> block(1 << 20);
            for (std::uintmax_t left = large; left > 0;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
                bytes.fill(block.data(), n);
                out.write(block.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
            if (!out.flush()) throw std::runtime_error("cannot write " + source);
        }
        test::zip_entry big{large_entry_name, ""};
        big.source_file = source;
        entries.insert(entries.begin() + 1, std::move(big));

        const std::string name = "package-" + std::to_string(megabytes) + ".zip";
        const std::string path = server_.file_path(name);
        test::write_zip(path, entries);
        fs::remove(source);

        archive a;
        a.url = server_.url("/" + name);
        a.md5_base64 = test::file_md5_base64(path);
        const auto sum = run_process({"/usr/bin/md5sum", path}, work_ / "md5sum.out");
        a.md5_hex = sum.output.substr(0, sum.output.find(' '));
        a.bytes = fs::file_size(path);
        a.large_entry_bytes = large;
        return a;
    }

    test::temp_folder work_;
    test::data_server server_;
    std::map<int, archive> archives_;
};

bench_data& data() {
    static bench_data instance;
    return instance;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The number after "key " in the install's output; 0 when it is missing.
double output_value(const std::string& output, const std::string& key) {
    const auto at = output.find(key + " ");
    return at == std::string::npos ? 0 : std::atof(output.c_str() + at + key.size() + 1);
}

void fresh_folder(const std::string& path) {
    fs::remove_all(path);
    fs::create_directories(path);
}

void BM_InstallAgainstBaseline(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const archive* package = nullptr;
    try {
        package = &data().archive_of(megabytes);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const auto& work = data().work();
    const std::string ours = work / "install", base = work / "baseline";
    const std::vector<std::string> install_command = {ORVANEL_INSTALL_ARCHIVE_TOOL, package->url, package->md5_base64,
                                                      ours + "/tmp", ours + "/data"};
    // GNU time reports the largest peak among the shell and the commands it runs;
    // this process's own peak would show in its direct child's figure.
    const std::string baseline_rss = work / "baseline.rss";
    const std::vector<std::string> baseline_command = {
        "/usr/bin/time", "-f", "%M", "-o", baseline_rss, "/bin/sh", "-c",
        "curl -s \"$1\" | tee \"$2/download.zip\" | md5sum && unzip -q \"$2/download.zip\" -d \"$2/out\"",
        "baseline", package->url, base};

    std::vector<double> install_times, download_times, unpack_times, baseline_times;
    double install_peak = 0, install_start = 0, baseline_peak = 0;
    std::int64_t round = 0;
    for (auto _ : state) {
        fresh_folder(ours);
        fresh_folder(base);
        process_result install, baseline;
        if (round++ % 2 == 0) {
            install = run_process(install_command, work / "install.out");
            baseline = run_process(baseline_command, work / "baseline.out");
        } else {
            baseline = run_process(baseline_command, work / "baseline.out");
            install = run_process(install_command, work / "install.out");
        }
        std::error_code ec;
        if (install.status != 0 ||
            fs::file_size(ours + "/data/voices/bench/" + large_entry_name, ec) != package->large_entry_bytes) {
            state.SkipWithError("the install failed");
            break;
        }
        if (baseline.status != 0 || baseline.output.rfind(package->md5_hex, 0) != 0 ||
            fs::file_size(base + "/out/" + large_entry_name, ec) != package->large_entry_bytes) {
            state.SkipWithError("the baseline failed");
            break;
        }
        state.SetIterationTime(install.seconds);
        install_times.push_back(install.seconds);
        download_times.push_back(output_value(install.output, "download_s"));
        unpack_times.push_back(output_value(install.output, "unpack_s"));
        baseline_times.push_back(baseline.seconds);
        install_peak = std::max(install_peak, output_value(install.output, "peak_kib"));
        install_start = std::max(install_start, output_value(install.output, "start_kib"));
        baseline_peak = std::max(baseline_peak, std::atof(test::read_text(baseline_rss).c_str()));
    }
    fs::remove_all(ours);
    fs::remove_all(base);

    const double mib = 1024.0;
    state.counters["archive_MB"] = static_cast<double>(package->bytes) / 1e6;
    state.counters["install_s"] = median(install_times);
    state.counters["download_s"] = median(download_times);
    state.counters["unpack_s"] = median(unpack_times);
    state.counters["baseline_s"] = median(baseline_times);
    state.counters["ratio"] = median(baseline_times) > 0 ? median(install_times) / median(baseline_times) : 0;
    state.counters["install_peak_MiB"] = install_peak / mib;
    state.counters["install_start_MiB"] = install_start / mib;
    state.counters["baseline_peak_MiB"] = baseline_peak / mib;
}
BENCHMARK(BM_InstallAgainstBaseline)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
