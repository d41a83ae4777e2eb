// Installs one package archive the way the "install" task does: the download to
// tmp/download.zip with its MD5 checked as it arrives, the unpacking into
// tmp/package and the move into DATA/voices/bench. bench_package_install runs it
// as a child process, so that its memory is measured alone.
//
//   bench_install_archive URL MD5_BASE64 TMP_FOLDER DATA_FOLDER
//
// Prints "start_kib N" (resident memory before the install), "peak_kib N" (the
// process's peak resident memory), "download_s T" and "unpack_s T" (the download
// with its check, and the unpacking with the move) on standard output; exits with
// 1 and the error on standard error when the install fails.
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include <boost/json/object.hpp>

#include "app/package_download.hpp"
#include "app/package_files.hpp"

namespace {

// A "VmRSS" or "VmHWM" figure of /proc/self/status, in KiB; 0 when missing.
long status_kib(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s URL MD5_BASE64 TMP_FOLDER DATA_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const std::string tmp_folder = argv[3];
    const std::string data_folder = argv[4];
    const long start_kib = status_kib("VmRSS");
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto downloaded = start;
    try {
        using namespace Orvanel::app;
        const boost::json::object entry{{"id", "bench"}, {"dataUrl", url}, {"dataMd5", argv[2]}};
        const download_options options{url, [](double, double) { return true; }};
        const std::string archive = download_package(entry, tmp_folder, options, {});
        downloaded = clock::now();
        const std::string unpacked = extract_package(archive, tmp_folder, {});
        move_package_into_place(data_folder, tmp_folder, entry, "voice", unpacked);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "install failed: %s\n", e.what());
        return 1;
    }
    const auto seconds = [](clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::printf("start_kib %ld\npeak_kib %ld\ndownload_s %.6f\nunpack_s %.6f\n", start_kib, status_kib("VmHWM"),
                seconds(downloaded - start), seconds(clock::now() - downloaded));
    return 0;
}
