#include "pkg/encrypted_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/exception.hpp"
#include "core/path.hpp"
#include "support/env_guard.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::pkg {
namespace {

using test::env_guard;
using test::temp_folder;

const local_file_key test_key = local_file_key::from_hex("00112233445566778899AABBCCDDEEFF");

TEST(LocalFileKey, ReadsThirtyTwoHexDigitsAndRefusesAnythingElse) {
    EXPECT_EQ(test_key.to_hex(), "00112233445566778899aabbccddeeff");
    for (const char* bad : {"", "00112233445566778899aabbccddeef", "00112233445566778899aabbccddeeff0",
                                  "0011223344556677889gaabbccddeeff", " 0112233445566778899aabbccddeeff"}) {
        SCOPED_TRACE(bad);
        try {
            local_file_key::from_hex(bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid local file key");
        }
    }
}

TEST(LocalFileKey, TheSettingsDefaultServesWhenNoneIsGiven) {
    env_guard no_key(local_file_key_variable, std::nullopt);
    EXPECT_EQ(load_local_file_key().to_hex(), "7e19c0b85a2d6f4317e8b09c4d25e3b0");
    env_guard empty(local_file_key_variable, "");
    EXPECT_EQ(load_local_file_key().to_hex(), "7e19c0b85a2d6f4317e8b09c4d25e3b0");
}

TEST(LocalFileKey, TheEnvironmentsKeyReplacesTheDefault) {
    {
        env_guard key(local_file_key_variable, "ffeeddccbbaa99887766554433221100");
        EXPECT_EQ(load_local_file_key().to_hex(), "ffeeddccbbaa99887766554433221100");
    }
    env_guard bad(local_file_key_variable, "secret");
    try {
        load_local_file_key();
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid local file key");  // the value itself is not repeated
    }
}

TEST(EncryptedFile, RoundTripsWithAFreshVectorEveryWrite) {
    temp_folder folder;
    const std::string a = folder / "a", b = folder / "b";
    const std::string content = R"({"languages":[],"text":"\u00e9"})";
    write_encrypted_file(content, a, test_key);
    write_encrypted_file(content, b, test_key);
    EXPECT_NE(io::read_file(a), io::read_file(b));
    EXPECT_EQ(read_encrypted_file(a, test_key), content);
    EXPECT_EQ(read_encrypted_file(b, test_key), content);
    EXPECT_EQ(io::read_file(a)[0], '\0');
    EXPECT_FALSE(is_regular_file(a + ".new"));
    // Long content passes the reader's blocks and the buffer's growth.
    std::string long_content(50000, 'x');
    for (std::size_t i = 0; i < long_content.size(); ++i) long_content[i] = static_cast<char>('a' + i % 26);
    write_encrypted_file(long_content, a, test_key);
    EXPECT_EQ(read_encrypted_file(a, test_key), long_content);
}

TEST(EncryptedFile, SizesFollowThePadding) {
    struct row {
        std::size_t content;
        std::size_t file;
    };
    for (const row& r : {row{1, 33}, row{15, 33}, row{16, 49}, row{17, 49}, row{32, 65}}) {
        SCOPED_TRACE(r.content);
        EXPECT_EQ(encrypt_local_file(std::string(r.content, 'q'), test_key).size(), r.file);
    }
}

TEST(EncryptedFile, BadFilesRaiseTheirErrors) {
    const std::string good = encrypt_local_file("some content", test_key);
    struct row {
        std::string image;
        std::string error;
    };
    const row rows[] = {
        {"", "File read failed"},
        {std::string(1, '\0'), "File read failed"},
        {std::string(1, '\0') + "12345", "File format error"},
        {std::string("\x01") + good.substr(1), "File format error"},
        {std::string(1, '\0') + std::string(16, 'v'), "Operation error"},
        {good.substr(0, good.size() - 1), "Operation error"},
        {good.substr(0, good.size() - 16), "Operation error"},
    };
    temp_folder folder;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.error + " " + std::to_string(r.image.size()));
        const std::string path = folder.write("f", r.image);
        try {
            read_encrypted_file(path, test_key);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), r.error);
        }
    }
    // Under another key the padding check fails (or, rarely, the bytes differ).
    const std::string path = folder.write("f", good);
    const auto other = local_file_key::from_hex("ffeeddccbbaa99887766554433221100");
    try {
        EXPECT_NE(read_encrypted_file(path, other), "some content");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Operation error");
    }
    EXPECT_THROW(read_encrypted_file(folder / "missing", test_key), io::open_error);
}

TEST(EncryptedFile, AFailedWriteKeepsTheEarlierFile) {
    temp_folder folder;
    const std::string path = folder / "f";
    write_encrypted_file("first", path, test_key);
    try {
        write_encrypted_file("", path, test_key);
        ADD_FAILURE() << "wrote";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Empty string");
    }
    // The ".new" file cannot be made: a folder stands in its place.
    folder.make_folder("f.new");
    EXPECT_THROW(write_encrypted_file("second", path, test_key), io::open_error);
    EXPECT_EQ(read_encrypted_file(path, test_key), "first");
    EXPECT_THROW(write_encrypted_file("second", folder / "none/f", test_key), io::open_error);
    EXPECT_FALSE(is_directory(folder / "none"));
}

}  // namespace
}  // namespace Orvanel::pkg
