/*
 * Computes MD5 digests with Crypto++ and checks package archives against them. md5_digest keeps
 * the hash object behind a pointer so its header needs no Crypto++ include. download_package feeds
 * each received block to both the file and the digest, so the file is not read back for the check.
 */
#include "app/package_download.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

// Crypto++ declares MD5, in its Weak1 namespace, only when this is defined before the include.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include "core/json_access.hpp"

namespace Orvanel::app {

struct md5_digest::state {
    CryptoPP::Weak1::MD5 md5;
};

md5_digest::md5_digest() : state_(std::make_unique<state>()) {}
md5_digest::~md5_digest() = default;

void md5_digest::update(const char* data, std::size_t size) {
    state_->md5.Update(reinterpret_cast<const CryptoPP::byte*>(data), size);
}

std::string md5_digest::finish() {
    std::string digest(CryptoPP::Weak1::MD5::DIGESTSIZE, '\0');
    state_->md5.Final(reinterpret_cast<CryptoPP::byte*>(digest.data()));
    return digest;
}

bool file_matches_md5(const std::string& path, const std::string& md5_base64) {
    std::string expected;
    try {
        expected = decode_base64(md5_base64);
    } catch (const std::exception&) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // Only the first 16 decoded bytes are compared, so a shorter decoded text never matches.
    if (!in.is_open() || expected.size() < 16) return false;
    md5_digest digest;
    std::vector<char> block(1 << 16);
    // The last read stops short and sets failbit, yet gcount still gives the bytes it read; bad()
    // then tells a read error apart from the end of the file.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        digest.update(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return false;
    return digest.finish() == expected.substr(0, 16);
}

std::string download_package(const boost::json::object& entry, const std::string& tmp_folder,
                             const download_options& options, const log_function& log) {
    if (log) log("Downloading package");
    std::filesystem::create_directories(tmp_folder);
    const std::string target = (std::filesystem::path(tmp_folder) / "download.zip").string();
    const std::string url(json_as_string(json_member(entry, "dataUrl")));
    // Decoding before the file is opened makes a bad checksum text fail before any transfer
    // starts.
    const std::string expected = decode_base64(std::string(json_as_string(json_member(entry, "dataMd5"))));

    md5_digest digest;
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) throw std::runtime_error("Unable to write " + target);
    curl_global_setup();
    const auto handle = make_curl_handle(options.configured_address);
    curl_get(
        handle, url,
        [&](const char* data, std::size_t size) {
            file.write(data, static_cast<std::streamsize>(size));
            digest.update(data, size);
            // Answering false once a write fails makes curl abort the transfer.
            return bool(file);
        },
        options.progress);
    file.close();
    if (file.fail()) throw std::runtime_error("Unable to write " + target);
    if (expected.size() < 16 || digest.finish() != expected.substr(0, 16))
        throw std::runtime_error("Checksum verification failed");
    return target;
}

}  // namespace Orvanel::app
