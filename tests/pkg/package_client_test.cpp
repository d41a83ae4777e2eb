/*
 * Tests package_client against a temporary folder from client_folder: the registry behind
 * get_package_client, the client's paths and folder permissions, the encrypted directory cache,
 * the one-time conversion of an old plain cache, and the free functions that parse cache text,
 * upgrade times and local lifetimes. Writers and readers are separate clients built over the same
 * folder and key, and constructing a client reads the cache, so what one writes is what the next
 * one made sees.
 */
#include "pkg/package_client.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "client_fixture.hpp"
#include "core/path.hpp"
#include "pkg/language_dictionaries.hpp"
#include "support/error_text.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::pkg {
namespace {

using test::client_folder;
using test::directory_document;
namespace json = boost::json;

TEST(PackageClient, TheRegistryKeepsOneClientPerRootSubdirAndName) {
    client_folder f;
    // a and b share root, subdir and name "reg", so the registry returns one client; b still
    // reports "one", so a later call's app id does not replace the first.
    auto a = get_package_client(f.folder.path(), "pkg", "reg", "one", "1");
    auto b = get_package_client(f.folder.path(), "pkg", "reg", "two", "2");
    auto c = get_package_client(f.folder.path(), "pkg", "reg2", "one", "1");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->get_app_id(), "one");
    EXPECT_NE(a, c);
    // The folder is root/subdir, the cache is <name>_data inside it, the old plain cache is
    // <name>, and dictionaries are <name>-dict-<language>-<kind>.
    EXPECT_EQ(a->get_dir(), f.folder / "pkg");
    EXPECT_EQ(a->get_data_path(), f.folder / "pkg/reg_data");
    EXPECT_EQ(a->get_old_path(), f.folder / "pkg/reg");
    EXPECT_EQ(a->dictionary_path("English", "user"), f.folder / "pkg/reg-dict-English-user");
    // The client's dictionary_path refuses a language with path parts, as the free function does.
    EXPECT_THROW(a->dictionary_path("../x", "user"), std::invalid_argument);
}

TEST(PackageClient, AnEmptyRootTakesTheSubdirAsTheFolder) {
    client_folder f;
    // With an empty root the subdir alone is the folder, and the constructor creates all of its
    // missing levels.
    package_client client("", f.folder / "sub/dir", "pc", "app", "1");
    EXPECT_EQ(client.get_dir(), f.folder / "sub/dir");
    EXPECT_TRUE(is_directory(f.folder / "sub/dir"));
}

TEST(PackageClient, MakesItsFolderClosedToOtherWriters) {
    client_folder f;
    // With umask 0 the mode bits come only from what the client asks for; the old mask is put back
    // before checking.
    const mode_t old_mask = ::umask(0);
    f.make();
    ::umask(old_mask);
    for (const std::string& folder : {f.folder.path(), f.dir()}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // Only the client's own folder must be exactly 0755; the root it sits under is checked
        // only for having no world-write bit.
        if (folder == f.dir()) {
            EXPECT_EQ(st.st_mode & 0777, 0755u);
        }
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << folder;
    }
}

TEST(PackageClient, ReadsTheCacheItWroteAndHandsOutCopiesWithTheirLifetime) {
    client_folder f;
    auto writer = f.make();
    EXPECT_FALSE(writer->get_directory());
    // A directory produced an hour ago that lives two hours.
    const auto now = current_utc_time();
    json::object document = directory_document(format_directory_time(now - boost::posix_time::hours(1)));
    document["ttl"] = 7200;
    writer->write_cached_directory(document);
    // Writing goes through a ".new" file that must not be left behind.
    EXPECT_FALSE(is_regular_file(f.data_path() + ".new"));
    // The stored cache is the document exactly as given, encrypted with f.key, with no localTtl
    // added.
    EXPECT_EQ(test::read_encrypted_json(f.data_path(), f.key), json::value(document));

    auto reader = f.make();
    auto copy = reader->get_directory();
    ASSERT_TRUE(copy);
    const auto ttl = copy->document.as_object().at("localTtl").as_int64();
    EXPECT_GT(ttl, 3000);
    EXPECT_LE(ttl, 3600);
    // Members the client does not parse are kept in the copies it hands out.
    EXPECT_EQ(copy->document.at("vendorNote"), "kept");
    ASSERT_TRUE(reader->find_language("English"));
    EXPECT_FALSE(reader->find_language("english"));
    // A document that carries its own "localTtl" keeps it in every copy.
    document["localTtl"] = 17;
    writer->write_cached_directory(document);
    // 17 is kept although the timestamp would give about 3600, so a stored localTtl wins over the
    // computed one.
    EXPECT_EQ(f.make()->get_directory()->document.at("localTtl"), 17);
}

TEST(PackageClient, CacheReadStatusTellsHowTheCacheLooked) {
    client_folder f;
    auto client = f.make();
    struct row {
        const char* name;
        std::function<void()> prepare;
        bool data_file;
        std::optional<char> status;
        bool found;
    };
    // Status stays empty when there is no file or the read works, is '1' when the encrypted data
    // file exists but cannot be decrypted, parsed or read as a directory, and '2' when the old
    // plain file is broken; data_file false reads the old file instead.
    const row rows[] = {
        {"no file", [&] {}, true, std::nullopt, false},
        {"good cache", [&] { client->write_cached_directory(directory_document()); }, true, std::nullopt, true},
        {"not encrypted", [&] { f.folder.write("pkg/pc_data", "{}"); }, true, '1', false},
        {"not a directory",
         [&] { write_encrypted_file(R"({"timestamp":"20250131T083000"})", f.data_path(), f.key); }, true, '1',
         false},
        {"not JSON", [&] { write_encrypted_file("{", f.data_path(), f.key); }, true, '1', false},
        {"another key",
         [&] {
             // A key other than f.key makes the file unreadable in the same way as plain text
             // does.
             write_encrypted_file(json::serialize(directory_document()), f.data_path(),
                                  local_file_key::from_hex("ffeeddccbbaa99887766554433221100"));
         },
         true, '1', false},
        {"old file good", [&] { f.folder.write("pkg/pc", json::serialize(directory_document())); }, false,
         std::nullopt, true},
        {"old file broken", [&] { f.folder.write("pkg/pc", "{\"timestamp\":1}"); }, false, '2', false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Both files are removed before each row, so no row sees what an earlier one left.
        io::remove_file(f.data_path());
        io::remove_file(f.dir() + "/pc");
        r.prepare();
        std::optional<char> status;
        auto directory = client->read_cached_directory(r.data_file, status);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(directory.has_value(), r.found);
    }
}

TEST(PackageClient, ConvertsAnOldUnencryptedCacheOnce) {
    client_folder f;
    const auto start = current_utc_time();
    // A 2020 timestamp with no ttl is long past the 86400-second default, so the copy's localTtl
    // is 0.
    f.folder.write("pkg/pc", json::serialize(directory_document("20200101T000000")));
    auto client = f.make();
    auto copy = client->get_directory();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->document.at("localTtl"), 0);
    EXPECT_TRUE(copy->upgrade_time);
    const auto cached = test::read_encrypted_json(f.data_path(), f.key);
    // The converted cache gets ttl 86400, a fresh timestamp no earlier than start, an upgrade_time
    // equal to that timestamp, and no localTtl.
    EXPECT_EQ(cached.at("ttl"), 86400);
    EXPECT_FALSE(cached.as_object().contains("localTtl"));
    EXPECT_GE(parse_directory_time(std::string(cached.at("timestamp").as_string())), start);
    EXPECT_EQ(cached.at("upgrade_time"), cached.at("timestamp"));
    EXPECT_TRUE(is_regular_file(f.dir() + "/pc"));  // never removed
    // The next start reads the converted cache and keeps its upgrade time.
    auto next = f.make();
    ASSERT_TRUE(next->get_directory());
    EXPECT_TRUE(next->get_directory()->upgrade_time);
    EXPECT_EQ(next->get_directory()->document.at("localTtl"), 0);
}

TEST(PackageClient, AnUnreadableCacheLeavesNoDirectoryAndTheOldFileUnread) {
    client_folder f;
    // A data file that does not decrypt leaves no directory, and the valid old file beside it is
    // not used as a fallback.
    f.folder.write("pkg/pc_data", std::string(1, '\0') + std::string(32, 'x'));
    f.folder.write("pkg/pc", json::serialize(directory_document()));
    EXPECT_FALSE(f.make()->get_directory());
    // A cached upgrade time that is no time fails the construction.
    json::object document = directory_document();
    // A non-string upgrade_time makes the constructor throw instead of starting without a cache.
    document["upgrade_time"] = 5;
    write_encrypted_file(json::serialize(document), f.data_path(), f.key);
    try {
        f.make();
        ADD_FAILURE() << "made";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "value is not a string");
    }
}

TEST(PackageClient, CacheContentsReadFromMemory) {
    std::string deep = "1";
    // deep is 32 arrays around 1; with_extra strips the outer one and sits inside the document
    // object for 32 levels, while too_deep has 33 and is refused.
    for (int i = 0; i < 32; ++i) deep = "[" + deep + "]";
    json::object with_extra = directory_document();
    with_extra["deep"] = json::parse(deep.substr(1, deep.size() - 2));  // 32 levels in all
    json::object too_deep = directory_document();
    too_deep["deep"] = json::parse(deep);
    struct row {
        const char* name;
        std::string content;
        bool found;
    };
    const row rows[] = {
        {"a directory", json::serialize(directory_document()), true},
        {"nested to the limit", json::serialize(with_extra), true},
        {"nested too deep", json::serialize(too_deep), false},
        {"not a directory", R"({"timestamp":"20250131T083000"})", false},
        {"not JSON", "{", false},
        {"empty", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto directory = read_directory_cache_text(r.content);
        ASSERT_EQ(directory.has_value(), r.found);
        if (directory) {
            // An accepted text keeps its document unchanged, so serializing it again gives the
            // input back exactly.
            EXPECT_EQ(json::serialize(directory->document), r.content);
        }
    }

    struct time_row {
        std::optional<json::value> upgrade_time;
        const char* error;
        bool found;
    };
    // No upgrade_time gives no time and no error; a number or the extended ISO form throws.
    const time_row times[] = {
        {std::nullopt, "no error", false},
        {json::value("20250131T083000"), "no error", true},
        {json::value(5), "value is not a string", false},
        {json::value("2025-01-31T08:30:00"), "Invalid time: expected YYYYMMDDTHHMMSS", false},
    };
    for (const auto& r : times) {
        json::object document = directory_document();
        if (r.upgrade_time) document["upgrade_time"] = *r.upgrade_time;
        const auto directory = read_directory_cache_text(json::serialize(document));
        ASSERT_TRUE(directory);
        std::optional<directory_time> time;
        EXPECT_EQ(Orvanel::test::error_of([&] { time = cached_upgrade_time(*directory); }), r.error);
        EXPECT_EQ(time.has_value(), r.found);
        if (time) {
            EXPECT_EQ(format_directory_time(*time), "20250131T083000");
        }
    }
}

TEST(PackageClient, LocalLifetimeOfADocument) {
    const auto now = parse_directory_time("20250131T100000");
    struct row {
        json::value document;
        std::int64_t ttl;
    };
    // now is 10:00 and every timestamp is 09:00, so 3600 seconds have gone. A ttl of 7200 leaves
    // 3600, 3600 or 1800 leave 0 (never negative), 7200.0 counts as exact, and no ttl uses 86400
    // for 82800. A fractional, string or over-large ttl, a bad or missing timestamp, or a
    // non-object gives 0.
    const row rows[] = {
        {json::object{{"timestamp", "20250131T090000"}, {"ttl", 7200}}, 3600},
        {json::object{{"timestamp", "20250131T090000"}, {"ttl", 3600}}, 0},
        {json::object{{"timestamp", "20250131T090000"}, {"ttl", 1800}}, 0},
        {json::object{{"timestamp", "20250131T090000"}, {"ttl", 7200.0}}, 3600},
        {json::object{{"timestamp", "20250131T090000"}}, 86400 - 3600},
        {json::object{{"timestamp", "20250131T090000"}, {"ttl", 7200.5}}, 0},
        {json::object{{"timestamp", "20250131T090000"}, {"ttl", "7200"}}, 0},
        {json::object{{"timestamp", "20250131T090000"}, {"ttl", 5000000000LL}}, 0},
        {json::object{{"timestamp", "2025-01-31T09:00:00"}, {"ttl", 7200}}, 0},
        {json::object{{"timestamp", 20250131}}, 0},
        {json::object{{"ttl", 7200}}, 0},
        {json::array{}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(json::serialize(r.document));
        EXPECT_EQ(compute_local_ttl(r.document, now), r.ttl);
    }
}

}  // namespace
}  // namespace Orvanel::pkg
