/*
 * Tests the MD5 digest and download_package against a local data server. The fixture serves an
 * archive of a little over 3 MiB and builds directory entries pointing at it. Each test checks the
 * written file, the log, or the exact error for bad checksums, malformed entries, server failures,
 * cancellation and an unwritable target. md5_of, base64 and hex build expected values on the test
 * side, apart from the package code's own decoder.
 */
#include "app/package_download.hpp"

#include <filesystem>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "support/data_server.hpp"
#include "support/error_text.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::app {
namespace {

std::string md5_of(const std::string& bytes) {
    md5_digest d;
    d.update(bytes.data(), bytes.size());
    return d.finish();
}

// Standard padded base64 encoder: every full group of 3 bytes gives 4 digits taken from bits 18,
// 12, 6 and 0, a 1-byte tail gives 2 digits and "==", and a 2-byte tail gives 3 digits and "=".
// For example, "Ma" gives "TWE=", the same pair the decoder test uses.
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // The condition i + 2 < size stops before a partial group, leaving 0, 1 or 2 bytes for the
    // padding branches below.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += digits[(n >> k) & 63];
    }
    if (bytes.size() - i == 1) {
        const unsigned n = (unsigned char)bytes[i] << 16;
        out += std::string{digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        const unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += std::string{digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
    }
    return out;
}

// Lower-case hex, high nibble first, two characters per byte, so digests can be compared with
// printed test vectors.
std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        out += "0123456789abcdef"[c >> 4];
        out += "0123456789abcdef"[c & 15];
    }
    return out;
}

using test::error_of;

TEST(Md5Digest, KnownVectors) {
    EXPECT_EQ(hex(md5_of("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hex(md5_of("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // Feeds one byte per update call; the digest must not depend on how the input is split across
    // calls.
    md5_digest blocks;  // fed in pieces, the same digest
    for (char c : std::string("message digest")) blocks.update(&c, 1);
    EXPECT_EQ(hex(blocks.finish()), "f96b697d7cb7938d525a2f31aaf161d0");
}

struct download_fixture : ::testing::Test {
    test::data_server server;
    test::temp_folder t;
    std::string tmp = t / "tmp";
    // A little over 3 MiB and 17 bytes past the MiB boundary, so the size is not a round block
    // size.
    std::string archive = std::string(3 * 1024 * 1024 + 17, 'z');
    std::vector<std::string> log;
    log_function to_log = [this](const std::string& l) { log.push_back(l); };

    download_fixture() {
        // Every seventh byte is overwritten with i * 31 cut down to a char, so the content is not
        // uniform and a lost or shifted write changes the digest.
        for (std::size_t i = 0; i < archive.size(); i += 7) archive[i] = static_cast<char>(i * 31);
        server.put("anna.zip", archive);
    }
    // The server's base address with the remaining options left empty; the cancellation test sets
    // progress on a copy.
    download_options options() const { return {server.url(""), {}}; }
    // A directory entry for the voice anna with the given archive path on the server and the given
    // checksum text.
    boost::json::object entry(const std::string& path, const std::string& md5) const {
        return {{"id", "anna"}, {"dataUrl", server.url(path)}, {"dataMd5", md5}};
    }
};

TEST_F(download_fixture, WritesTheArchiveAndChecksIt) {
    const auto path = download_package(entry("/anna.zip", base64(md5_of(archive))), tmp, options(), to_log);
    // The archive is written as download.zip inside the given tmp folder, and the path is
    // returned.
    EXPECT_EQ(path, tmp + "/download.zip");
    EXPECT_EQ(test::read_text(path), archive);
    EXPECT_EQ(log, std::vector<std::string>{"Downloading package"});
}

TEST_F(download_fixture, Failures) {
    const std::string good = base64(md5_of(archive));
    struct row {
        boost::json::object entry;
        std::string error;
    };
    // The digest of other bytes and a 12-byte digest both decode but do not match; the
    // 21-character text is not valid base64. A missing dataMd5 surfaces as the JSON library's out
    // of range, and a numeric dataUrl as value is not a string.
    const row rows[] = {
        {entry("/anna.zip", base64(md5_of("other bytes"))), "Checksum verification failed"},
        {entry("/anna.zip", base64(md5_of(archive).substr(0, 12))), "Checksum verification failed"},
        {entry("/anna.zip", "kAFQmDzST7DWlj99KOF/c"), "Error decoding base64"},
        {{{"dataUrl", server.url("/anna.zip")}}, "out of range"},
        {{{"dataUrl", 3}, {"dataMd5", good}}, "value is not a string"},
    };
    for (const auto& r : rows) EXPECT_EQ(error_of([&] { download_package(r.entry, tmp, options(), to_log); }), r.error);
    // A bad checksum text is refused before anything is asked of the server.
    const auto before = server.requests().size();
    error_of([&] { download_package(entry("/anna.zip", "***="), tmp, options(), to_log); });
    EXPECT_EQ(server.requests().size(), before);

    // A missing file, a cut-off transfer and an HTTP 500 each surface as curl::exception rather
    // than as a checksum error.
    for (const char* path : {"/missing.zip", "/cut/anna.zip", "/status/500"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(download_package(entry(path, good), tmp, options(), to_log), curl::exception);
    }
}

TEST_F(download_fixture, AbortsWhenCancelledOrUnwritable) {
    download_options cancelling = options();
    // A progress callback that returns false aborts the transfer, which surfaces as
    // curl::exception.
    cancelling.progress = [](double, double) { return false; };
    EXPECT_THROW(download_package(entry("/anna.zip", base64(md5_of(archive))), tmp, cancelling, to_log),
                 curl::exception);

    // Removes whatever the aborted attempt left, so a folder of the same name can take the
    // target's place.
    std::filesystem::remove(tmp + "/download.zip");
    t.make_folder("tmp/download.zip");  // the target cannot be opened for writing
    EXPECT_EQ(error_of([&] { download_package(entry("/anna.zip", base64(md5_of(archive))), tmp, options(), to_log); }),
              "Unable to write " + tmp + "/download.zip");
}

}  // namespace
}  // namespace Orvanel::app
