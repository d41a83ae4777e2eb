// Downloads a package archive to tmp/download.zip while computing its MD5, and
// checks it against the directory's base64 "dataMd5". Runs on task threads.
#pragma once

#include <memory>
#include <string>

#include <boost/json/object.hpp>

#include "app/package_files.hpp"
#include "pkg/curl.hpp"

namespace Orvanel::app {

// The MD5 digest (16 bytes) of a byte stream fed block by block.
class md5_digest {
public:
    md5_digest();
    ~md5_digest();
    md5_digest(const md5_digest&) = delete;
    md5_digest& operator=(const md5_digest&) = delete;
    void update(const char* data, std::size_t size);
    std::string finish();

private:
    struct state;
    std::unique_ptr<state> state_;
};

struct download_options {
    // The configured data-server address: an http address here lets the handle
    // speak http too (tests and the local demo server); otherwise https only.
    std::string configured_address;
    // Called during the transfer; false aborts it (shut-down cancels tasks this way).
    curl_progress_function progress;
};

// Reads "dataUrl" and "dataMd5", downloads into tmp_folder/download.zip and
// answers that path. "Error decoding base64" before any transfer for a bad
// checksum text; curl::exception for transfer failures (a write failure of the
// file included); "Unable to write <path>" when the file cannot be completed;
// "Checksum verification failed" when the bytes do not match.
// True when the file's MD5 is the one the base64 text gives. A file that cannot
// be read, or a text that is not base64, answers false.
bool file_matches_md5(const std::string& path, const std::string& md5_base64);

std::string download_package(const boost::json::object& entry, const std::string& tmp_folder,
                             const download_options& options, const log_function& log);

}  // namespace Orvanel::app
