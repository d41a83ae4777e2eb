/*
 * Checks the file helpers: joining path parts, deciding whether a name is one plain component,
 * telling files from folders, listing a folder in order, and replacing files. Each test works
 * inside a temp_folder, so what it creates is its own. In the replacement tests a failed rename or
 * a failed write leaves the old content of the target in place.
 */
#include "core/path.hpp"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

using test::read_text;
using test::temp_folder;

TEST(PathJoin, Cases) {
    EXPECT_EQ(path_join("a", "b"), "a/b");
    // A trailing slash on the first part is not doubled.
    EXPECT_EQ(path_join("a/", "b"), "a/b");
    // A leading slash on the second part is kept, giving two slashes in a row.
    EXPECT_EQ(path_join("a", "/b"), "a//b");
    EXPECT_EQ(path_join("/data/languages", "Russian"), "/data/languages/Russian");
    // Either part empty, or both, throws invalid_argument with the same message.
    for (auto [a, b] : {std::pair{"", "b"}, std::pair{"a", ""}, std::pair{"", ""}}) {
        try {
            path_join(a, b);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Empty path component");
        }
    }
}

TEST(PlainPathComponent, Cases) {
    // Dots are allowed anywhere as long as some other character is present, and multi-byte UTF-8
    // names pass.
    for (const char* good : {"anna", "mira_coast", "Brazilian-Portuguese", "\u0430\u043d\u043d\u0430", "a.b", ".a",
                             "a..", "...a", "1.0.0"})
        EXPECT_TRUE(is_plain_path_component(good)) << good;
    // Names made of dots only are refused, however many dots.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "...", "....", "a/b", "/a", "a\\b", "c:",
                                                           "a\nb", std::string("a\0b", 3), "\x7f"})
        EXPECT_FALSE(is_plain_path_component(bad)) << bad;
}

TEST(FileStatus, RegularFilesAndFolders) {
    temp_folder t;
    const auto file = t.write("f.txt", "x");
    const auto folder = t.make_folder("d");
    EXPECT_TRUE(is_regular_file(file));
    EXPECT_FALSE(is_directory(file));
    EXPECT_TRUE(is_directory(folder));
    EXPECT_FALSE(is_regular_file(folder));
    // A missing path is neither a regular file nor a folder, and asking raises no error.
    EXPECT_FALSE(is_regular_file(t / "missing"));
    EXPECT_FALSE(is_directory(t / "missing"));
}

TEST(DirectoryListing, SortedWithoutDots) {
    temp_folder t;
    t.write("b.txt", "");
    t.write("a.txt", "");
    t.make_folder("c");
    std::vector<std::string> names;
    // The listing is walked until name() turns empty; entries come sorted, without "." and "..",
    // with folders listed alongside files.
    for (directory_listing l(t.path()); !l.name().empty(); l.next()) names.push_back(l.name());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c"}));

    // A missing folder gives a listing that has already ended instead of throwing; only an empty
    // path throws.
    directory_listing missing(t / "missing");
    EXPECT_TRUE(missing.name().empty());
    EXPECT_TRUE(missing.ended());
    EXPECT_THROW(directory_listing(""), std::invalid_argument);
}

TEST(ReplaceFile, OverExistingAndFromMissing) {
    temp_folder t;
    const auto src = t.write("new", "fresh");
    const auto dst = t.write("old", "stale");
    replace_file(src, dst);
    EXPECT_EQ(read_text(dst), "fresh");
    // The source name is gone after the move.
    EXPECT_FALSE(is_regular_file(src));
    try {
        replace_file(t / "missing", dst);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Rename failed");
    }
    // The failed rename left the earlier result untouched.
    EXPECT_EQ(read_text(dst), "fresh");
}

TEST(WriteFileReplacing, KeepsTargetWhenWriteFails) {
    temp_folder t;
    const auto target = t.write("config.json", "{\"a\":1}");
    // The write goes through a sibling named target plus ".new", which the next check shows is
    // gone afterwards.
    write_file_replacing(target, "{\"a\":2}");
    EXPECT_EQ(read_text(target), "{\"a\":2}");
    EXPECT_FALSE(is_regular_file(target + ".new"));

    // The ".new" name is taken by a folder: the write fails and the target stays.
    t.make_folder("config.json.new");
    // A folder at the ".new" name makes opening the temporary fail before the target is touched.
    EXPECT_THROW(write_file_replacing(target, "lost"), io::open_error);
    EXPECT_EQ(read_text(target), "{\"a\":2}");
}

TEST(FileOpening, MissingFilesRaiseOpenError) {
    temp_folder t;
    const std::string missing = t / "no such.fst";
    std::ifstream in;
    try {
        // The open error carries the full path, and the stream stays closed after the failure.
        io::open_ifstream(in, missing, true);
        ADD_FAILURE() << "no error";
    } catch (const io::open_error& e) {
        EXPECT_EQ(e.what(), "Unable to open " + missing);
    }
    EXPECT_FALSE(in.is_open());
    EXPECT_THROW(io::open_file(missing, "rb"), io::open_error);
    EXPECT_THROW(io::read_file(missing), io::open_error);
    std::ofstream out;
    // An output file under a folder that does not exist also raises open_error.
    EXPECT_THROW(io::open_ofstream(out, t / "missing-folder/x"), io::open_error);

    const auto file = t.write("x.bin", std::string("a\0b", 3));
    // read_file keeps embedded NUL bytes, returning all three.
    EXPECT_EQ(io::read_file(file), std::string("a\0b", 3));
    // open_file returns a handle whose get() gives the FILE pointer for stdio calls.
    auto handle = io::open_file(file, "rb");
    EXPECT_EQ(std::fgetc(handle.get()), 'a');
    io::remove_file(file);
    EXPECT_FALSE(is_regular_file(file));
    io::remove_file(file);  // a missing file is no error
}

}  // namespace
}  // namespace Orvanel

namespace Orvanel {
namespace {

// A rename between two file systems falls back to copy, sync and rename.
TEST(ReplaceFile, AcrossFileSystems) {
    struct stat a {}, b {};
    test::temp_folder t;
    const std::string other = "/dev/shm";
    // The test runs only when /dev/shm exists, is writable and sits on a different device from the
    // temp folder, since only then does the rename cross file systems.
    if (::stat(other.c_str(), &a) != 0 || ::stat(t.path().c_str(), &b) != 0 || a.st_dev == b.st_dev ||
        ::access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to move across";
    // The process id in the name keeps concurrent runs from writing the same file in the shared
    // folder.
    const std::string source = other + "/orvanel-replace-" + std::to_string(::getpid());
    { std::ofstream(source) << "moved"; }
    const auto target = t.write("target", "old");
    replace_file(source, target);
    EXPECT_EQ(test::read_text(target), "moved");
    EXPECT_FALSE(is_regular_file(source));
    // Nothing named target plus ".copy" is left beside the target after the move.
    EXPECT_FALSE(is_regular_file(target + ".copy"));
}

}  // namespace
}  // namespace Orvanel
