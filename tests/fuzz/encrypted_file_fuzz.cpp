// The package client's encrypted local files, under the default key:
//  - any bytes as a file image: it decrypts or fails with the format's errors;
//  - any bytes as a file's content: written as an image, it is of the format's
//    size and reads back unchanged.
// Whatever decrypts is then read as each of the three files' contents: the
// cached package directory (with its upgrade time and remaining lifetime), the
// used-voices set and the statistic. None of them fails on bad content except
// as its reader says.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "fuzz_support.hpp"
#include "pkg/encrypted_file.hpp"
#include "pkg/package_client.hpp"
#include "pkg/report_statistic.hpp"
#include "pkg/reported_string_set.hpp"

namespace {

using namespace Orvanel::pkg;
using Orvanel::fuzz::check;

void read_contents(const std::string& content) {
    if (const auto directory = read_directory_cache_text(content)) {
        try {
            (void)cached_upgrade_time(*directory);
        } catch (const std::exception&) {
            // Not a string, or no time: the client's construction fails with it.
        }
        (void)compute_local_ttl(directory->document, directory->timestamp);
    }
    (void)read_reported_strings(content);
    try {
        (void)read_statistic(content, "max");
    } catch (const std::exception&) {
        // Not JSON, not an object or not a number: the value stays as it was.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const local_file_key key = local_file_key::from_hex(default_local_file_key);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    try {
        read_contents(decrypt_local_file(bytes, key));
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        check(message == "File read failed" || message == "File format error" || message == "Operation error",
              "an image is refused with the format's errors", message);
    }

    if (bytes.empty()) return 0;
    const std::string image = encrypt_local_file(bytes, key);
    check(image.size() == 1 + 16 + (bytes.size() / 16 + 1) * 16, "an image has the format's size");
    check(decrypt_local_file(image, key) == bytes, "an image reads back as its content");
    read_contents(bytes);
    return 0;
}
