/*
 * Tests the package file helpers: strict base64 decoding, version comparison against installed
 * info files, archive entry-name checks, zip extraction from a file or from memory, and moving,
 * replacing and removing package folders. Extraction is expected to check every entry before
 * writing any, to replace tmp/package rather than merge into it, and to stream every entry through
 * one buffer. Moving sets the previous folder aside in tmp/old-package and puts it back on
 * failure; removal goes through tmp/remove. Errors are compared as exact message text through
 * error_of.
 */
#include "app/package_files.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "app/zip_archive.hpp"
#include "support/error_text.hpp"
#include "support/temp_folder.hpp"
#include "support/zip_writer.hpp"

namespace Orvanel::app {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::temp_folder;
using test::write_zip;
using test::zip_entry;

using test::error_of;

// Parses a JSON literal and takes it as an object; as_object throws if the text is not an object.
boost::json::object entry(const char* json) { return boost::json::parse(json).as_object(); }

TEST(Base64, StrictDecoding) {
    // A 24-character input decodes to 16 bytes, the two pad characters dropping the last two
    // positions of the final group.
    EXPECT_EQ(decode_base64("AAECAwQFBgcICQoLDA0ODw=="), std::string("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17", 16));
    EXPECT_EQ(decode_base64("TWFu"), "Man");
    EXPECT_EQ(decode_base64("TWE="), "Ma");
    EXPECT_EQ(decode_base64("TQ=="), "M");
    EXPECT_EQ(decode_base64("+/+/"), "\xfb\xff\xbf");
    // Each of these is refused: empty text, lengths that are not a multiple of four, padding in
    // the middle, three pad characters, a character outside the alphabet, a trailing newline,
    // padding alone, and data after a padded group.
    for (const char* bad : {"", "TWF", "TWFuT", "TW=u", "T===", "TWF*", "TWFu\n", "====", "TQ==TQ=="})
        EXPECT_EQ(error_of([&] { decode_base64(bad); }), "Error decoding base64") << bad;
}

// An entry is up to date when the installed format and revision, read as major and minor, are at
// least the entry's version. Anna 2.0 beats 1.9, and Boris 1.3 equals 1.3, but 1.4 and 2.0 are
// newer; a package that is not installed is never up to date.
TEST(UpToDate, ComparesInstalledVersion) {
    temp_folder data;
    data.write("voices/anna/voice.info", "name=Anna\nlanguage=Russian\nformat=2\nrevision=0\n");
    data.write("voices/boris/voice.info", "name=Boris\nlanguage=Russian\nformat=1\nrevision=3\n");
    data.write("voices/broken/voice.info", "name=Broken\n");
    struct row {
        const char* json;
        bool up_to_date;
    };
    const row rows[] = {
        {R"({"id":"anna","version":{"major":1,"minor":9}})", true},
        {R"({"id":"boris","version":{"major":1,"minor":3}})", true},
        {R"({"id":"boris","version":{"major":1,"minor":4}})", false},
        {R"({"id":"boris","version":{"major":2,"minor":0}})", false},
        {R"({"id":"missing","version":{"major":0,"minor":0}})", false},
    };
    std::vector<std::string> log;
    const auto to_log = [&](const std::string& l) { log.push_back(l); };
    for (const auto& r : rows) EXPECT_EQ(is_up_to_date(data.path(), entry(r.json), "voice", to_log), r.up_to_date) << r.json;
    // None of the readable rows log anything, including the missing package.
    EXPECT_TRUE(log.empty());

    // An info file without format makes the check return false and log the read error, rather than
    // throw.
    EXPECT_FALSE(is_up_to_date(data.path(), entry(R"({"id":"broken","version":{"major":0,"minor":0}})"), "voice", to_log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Error reading info: No such node (format)");

    // Malformed entries throw the JSON library's own messages; -1 and 1.5 are numbers that do not
    // convert exactly to the integer type used for versions. Ids that climb out or consist only of
    // dots are refused with the id quoted.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"version":{"major":1,"minor":0}})", "out of range"},
        {R"({"id":5})", "value is not a string"},
        {R"({"id":"anna"})", "out of range"},
        {R"({"id":"anna","version":[]})", "value is not an object"},
        {R"({"id":"anna","version":{"major":-1,"minor":0}})", "not exact"},
        {R"({"id":"anna","version":{"major":1.5,"minor":0}})", "not exact"},
        {R"({"id":"anna","version":{"major":"1","minor":0}})", "not a number"},
        {R"({"id":"../x"})", "Invalid package id: \"../x\""},
        {R"({"id":"..."})", "Invalid package id: \"...\""},
    };
    for (const auto& [json, message] : bad)
        EXPECT_EQ(error_of([&] { is_up_to_date(data.path(), entry(json), "voice", to_log); }), message) << json;
}

TEST(ArchiveEntryNames, SafeAndUnsafe) {
    // Relative paths, "." segments, dots inside a name, a name of three dots and non-ASCII names
    // are all accepted.
    for (const char* good : {"voice.info", "data/voice.data", "a/./b", "a..b/c", "...", "\u0436/\u0434"})
        EXPECT_TRUE(is_safe_entry_name(good)) << good;
    // Refused: empty, absolute, any ".." segment, backslashes, newlines and an embedded NUL, which
    // the three-argument string constructor keeps, giving length 3.
    for (const std::string& bad : std::vector<std::string>{"", "/etc/passwd", "../x", "a/../../x", "a/..", "..",
                                                           "a\\b", "..\\x", "a\nb", std::string("a\0b", 3)})
        EXPECT_FALSE(is_safe_entry_name(bad)) << bad;
}

struct extract_fixture : ::testing::Test {
    temp_folder t;
    // tmp exists before each test; the archive sits beside it, outside the folder that extraction
    // replaces.
    std::string tmp = t.make_folder("tmp");
    std::string archive = t / "download.zip";
    std::vector<std::string> log;
    log_function to_log = [this](const std::string& l) { log.push_back(l); };
};

TEST_F(extract_fixture, UnpacksFilesOfEveryMethod) {
    // A leftover from an earlier run must be gone afterwards, so extraction replaces tmp/package
    // rather than merging into it.
    t.write("tmp/package/stale.txt", "from an earlier run");
    // Covers stored, deflated and bzip2 entries as well as explicit folder entries, including a
    // folder that no file lives under.
    write_zip(archive, {{"voice.info", "name=Anna\n", zip_entry::kind::file, zip_entry::method::store},
                        {"data/", "", zip_entry::kind::folder},
                        {"data/voice.data", std::string(1 << 20, 'x'), zip_entry::kind::file, zip_entry::method::deflate},
                        {"data/deep/units.lab", "units", zip_entry::kind::file, zip_entry::method::bzip2},
                        {"empty/", "", zip_entry::kind::folder}});
    // Returns the package folder inside tmp; the nested data/deep path is created even though no
    // folder entry names it.
    const auto folder = extract_package(archive, tmp, to_log);
    EXPECT_EQ(folder, tmp + "/package");
    EXPECT_EQ(read_text(folder + "/voice.info"), "name=Anna\n");
    EXPECT_EQ(read_text(folder + "/data/voice.data"), std::string(1 << 20, 'x'));
    EXPECT_EQ(read_text(folder + "/data/deep/units.lab"), "units");
    EXPECT_FALSE(fs::exists(folder + "/stale.txt"));
    EXPECT_FALSE(fs::exists(folder + "/empty"));  // empty folders are not created
    EXPECT_EQ(log, std::vector<std::string>{"Extracting"});
}

TEST_F(extract_fixture, RefusesHostileAndBrokenArchives) {
    struct row {
        std::vector<zip_entry> entries;
        std::string error;
    };
    // Each hostile archive starts with a harmless entry, so the checks below pass only if every
    // entry is checked before any is written.
    const row rows[] = {
        {{{"ok.txt", "x"}, {"/abs.txt", "x"}}, "Unsafe entry in the zip file: /abs.txt"},
        {{{"ok.txt", "x"}, {"../x", "x"}}, "Unsafe entry in the zip file: ../x"},
        {{{"ok.txt", "x"}, {"a/../../x", "x"}}, "Unsafe entry in the zip file: a/../../x"},
        {{{"ok.txt", "x"}, {"..\\x", "x"}}, "Unsafe entry in the zip file: ..\\x"},
        {{{"ok.txt", "x"}, {"link", "/etc/passwd", zip_entry::kind::link}},
         "Unsupported entry type in the zip file: link"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.error);
        write_zip(archive, r.entries);
        EXPECT_EQ(error_of([&] { extract_package(archive, tmp, to_log); }), r.error);
        EXPECT_FALSE(fs::exists(tmp + "/package/ok.txt"));  // nothing written before the check
        // A climbing entry must have reached neither tmp's parent nor tmp itself.
        EXPECT_FALSE(fs::exists(t / "x"));
        EXPECT_FALSE(fs::exists(tmp + "/x"));
    }
}

TEST_F(extract_fixture, BrokenArchives) {
    t.write("download.zip", "this is not a zip file");
    EXPECT_EQ(error_of([&] { extract_package(archive, tmp, to_log); }), "Failed to open the zip file");
    // An unreadable file and a missing file give the same open error.
    EXPECT_EQ(error_of([&] { extract_package(t / "missing.zip", tmp, to_log); }), "Failed to open the zip file");

    // An archive with no entries at all: the end-of-directory record alone.
    t.write("download.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // The archive opens, but having no entries is an error of its own.
    EXPECT_EQ(error_of([&] { extract_package(archive, tmp, to_log); }), "No entries in the zip file");

    // Only folder entries: nothing is unpacked.
    write_zip(archive, {{"a/", "", zip_entry::kind::folder}, {"a/b/", "", zip_entry::kind::folder}});
    // A folder-only archive succeeds and returns the package path, but folders are not created, so
    // that path does not exist.
    EXPECT_EQ(extract_package(archive, tmp, to_log), tmp + "/package");
    EXPECT_FALSE(fs::exists(tmp + "/package"));

    // A stored entry whose bytes were damaged after the archive was written.
    const std::string payload = "payload-of-the-stored-entry";
    write_zip(archive, {{"data.bin", payload, zip_entry::kind::file, zip_entry::method::store}});
    // The test changes the first byte of the stored payload, so the archive still opens; the
    // stored CRC-32 no longer matches, so only the extraction of that entry fails.
    std::string bytes = read_text(archive);
    const auto at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'P';
    t.write("download.zip", bytes);
    EXPECT_EQ(error_of([&] { extract_package(archive, tmp, to_log); }), "Failed tp extract data.bin");
}

// One buffer serves every entry of an archive, however many entries it has;
// each entry still arrives whole, in chunks of at most the asked size.
TEST_F(extract_fixture, AnArchiveStreamsEveryEntryThroughOneBuffer) {
    // Mixed methods, a folder and an empty file check that folder and empty entries deliver no
    // bytes yet still read successfully.
    const std::vector<zip_entry> entries = {
        {"a.txt", "first entry", zip_entry::kind::file, zip_entry::method::store},
        {"b/", "", zip_entry::kind::folder},
        {"b/c.bin", std::string(50, 'c'), zip_entry::kind::file, zip_entry::method::deflate},
        {"d.txt", "", zip_entry::kind::file, zip_entry::method::store},
        {"e.txt", "last", zip_entry::kind::file, zip_entry::method::bzip2},
    };
    write_zip(archive, entries);
    // zip_archive is used directly here, with entries() listing the entries and read_entry
    // delivering each one through a callback.
    const zip_archive zip(archive);
    std::set<const char*> buffers;
    std::vector<std::string> contents;
    for (const auto& e : zip.entries()) {
        std::string content;
        // With a chunk size of 8, the 50-byte entry needs at least 7 callbacks, which is 50 / 8
        // rounded up.
        EXPECT_TRUE(zip.read_entry(e, 8, [&](const char* data, std::size_t n) {
            EXPECT_LE(n, 8u);
            buffers.insert(data);
            content.append(data, n);
            return true;
        })) << e.name;
        contents.push_back(content);
    }
    EXPECT_EQ(contents, (std::vector<std::string>{"first entry", "", std::string(50, 'c'), "", "last"}));
    // Every chunk pointer for every entry was the same address, so a single buffer is reused
    // across the whole archive.
    EXPECT_EQ(buffers.size(), 1u);
}

// The files under a folder with their contents, in name order.
std::vector<std::pair<std::string, std::string>> files_under(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!fs::exists(folder)) return files;
    // Only regular files count, so empty folders never make two listings differ; sorting makes the
    // order independent of the directory iterator.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.emplace_back(fs::relative(e.path(), folder).string(), read_text(e.path()));
    std::sort(files.begin(), files.end());
    return files;
}

// Every input must give the same error text and the same files whether extract_package reads the
// archive from disk or from a zip_archive built in memory. The inputs include hostile shapes,
// folder-only archives, garbage, a bare end record and zero bytes.
TEST_F(extract_fixture, ArchivesInMemoryUnpackLikeTheirFiles) {
    std::vector<std::string> archives;
    const std::vector<std::vector<zip_entry>> shapes = {
        {{"voice.info", "name=Anna\n", zip_entry::kind::file, zip_entry::method::store},
         {"data/", "", zip_entry::kind::folder},
         {"data/deep/units.lab", "units", zip_entry::kind::file, zip_entry::method::bzip2}},
        {{"ok.txt", "x"}, {"../x", "x"}},
        {{"ok.txt", "x"}, {"link", "/etc/passwd", zip_entry::kind::link}},
        {{"a/", "", zip_entry::kind::folder}},
    };
    for (const auto& entries : shapes) {
        write_zip(archive, entries);
        archives.push_back(read_text(archive));
    }
    archives.push_back("this is not a zip file");
    archives.push_back(std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    archives.push_back("");
    for (const auto& bytes : archives) {
        SCOPED_TRACE(bytes.size());
        t.write("download.zip", bytes);
        // The file run goes first and its outcome is recorded; the memory run then works on the
        // same tmp folder and must reproduce it.
        const std::string from_file = error_of([&] { extract_package(archive, tmp, to_log); });
        const auto files = files_under(tmp + "/package");
        const std::string from_memory = error_of([&] {
            const zip_archive in_memory(zip_archive::in_memory{}, bytes);
            // This check runs only when neither building the in-memory archive nor extracting from
            // it throws.
            EXPECT_EQ(extract_package(in_memory, tmp, to_log), tmp + "/package");
        });
        EXPECT_EQ(from_memory, from_file);
        EXPECT_EQ(files_under(tmp + "/package"), files);
    }
}

// data and tmp are real folders, and anna is an entry carrying only an id, which is enough for
// moving.
struct move_fixture : ::testing::Test {
    temp_folder t;
    std::string data = t.make_folder("data");
    std::string tmp = t.make_folder("tmp");
    boost::json::object anna = entry(R"({"id":"anna"})");
};

TEST_F(move_fixture, FreshInstallAndUpdateKeepThePreviousFolderAside) {
    t.write("tmp/package/voice.info", "v1");
    // First install: no previous folder exists, so the package simply moves into voices/anna.
    move_package_into_place(data, tmp, anna, "voice", tmp + "/package");
    EXPECT_EQ(read_text(data + "/voices/anna/voice.info"), "v1");

    t.write("tmp/package/voice.info", "v2");
    // Update: the installed v1 is set aside in tmp/old-package and stays there after success, and
    // tmp/package is used up by the move.
    move_package_into_place(data, tmp, anna, "voice", tmp + "/package");
    EXPECT_EQ(read_text(data + "/voices/anna/voice.info"), "v2");
    EXPECT_EQ(read_text(tmp + "/old-package/voice.info"), "v1");
    EXPECT_FALSE(fs::exists(tmp + "/package"));
}

TEST_F(move_fixture, FailedMovePutsThePreviousPackageBack) {
    t.write("data/voices/anna/voice.info", "installed");
    t.write("tmp/old-package/leftover", "x");
    // tmp/package does not exist, so the move fails after anna's folder was set aside, and the
    // installed copy must come back unchanged despite the stale old-package.
    EXPECT_EQ(error_of([&] { move_package_into_place(data, tmp, anna, "voice", tmp + "/package"); }),
              "Moving the package failed");
    EXPECT_EQ(read_text(data + "/voices/anna/voice.info"), "installed");

    // A fresh installation whose move fails leaves nothing behind.
    EXPECT_EQ(error_of([&] { move_package_into_place(data, tmp, entry(R"({"id":"boris"})"), "voice", tmp + "/package"); }),
              "Moving the package failed");
    EXPECT_FALSE(fs::exists(data + "/voices/boris"));

    // Empty, dot-only and slash-containing ids, and a missing id, all throw, and anna's installed
    // folder survives each attempt.
    for (const char* bad : {R"({"id":""})", R"({"id":".."})", R"({"id":"..."})", R"({"id":"a/b"})", R"({})"})
        EXPECT_ANY_THROW(move_package_into_place(data, tmp, entry(bad), "voice", tmp + "/package")) << bad;
    EXPECT_EQ(read_text(data + "/voices/anna/voice.info"), "installed");
}

TEST_F(move_fixture, RemovalAndLanguageNeeds) {
    t.write("data/voices/anna/voice.info", "name=Anna\nlanguage=Russian\nformat=1\nrevision=0\n");
    t.write("data/voices/boris/voice.info", "name=Boris\nlanguage=Russian\nformat=1\nrevision=0\n");
    t.write("data/voices/broken/voice.info", "name=Broken\nlanguage=English\n");
    t.write("data/languages/russian/language.info", "name=Russian\nformat=1\nrevision=0\n");
    // A leftover tmp/remove from an earlier failed removal must not stop removal, and removal
    // leaves no tmp/remove behind.
    t.write("tmp/remove/leftover", "from an earlier failed removal");
    std::vector<std::string> log;
    const log_function to_log = [&](const std::string& l) { log.push_back(l); };

    remove_package(data, tmp, "anna", "voice");
    EXPECT_FALSE(fs::exists(data + "/voices/anna"));
    EXPECT_FALSE(fs::exists(tmp + "/remove"));
    // Boris still names Russian, so the language stays needed after anna is removed.
    EXPECT_TRUE(is_language_needed(data, "russian", to_log));
    remove_package(data, tmp, "boris", "voice");
    EXPECT_FALSE(is_language_needed(data, "russian", to_log));
    EXPECT_FALSE(is_language_needed(data, "english", to_log));  // an unreadable voice keeps nothing
    EXPECT_EQ(log.size(), 2u);  // the broken voice, read by the last two checks

    // Removing a package that is not installed surfaces the filesystem error, while invalid ids
    // throw std::invalid_argument.
    EXPECT_THROW(remove_package(data, tmp, "missing", "voice"), fs::filesystem_error);
    for (const char* bad : {"", ".", "..", "...", "a/b"}) EXPECT_THROW(remove_package(data, tmp, bad, "voice"), std::invalid_argument);
    // None of the failed removals touched the language or the broken voice.
    EXPECT_TRUE(fs::exists(data + "/languages/russian/language.info"));
    EXPECT_TRUE(fs::exists(data + "/voices/broken/voice.info"));
}

}  // namespace
}  // namespace Orvanel::app
