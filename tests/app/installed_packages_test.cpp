/*
 * Tests the helpers that name and find installed packages: ids derived from names, the folder of a
 * package under languages or voices, and reading the key=value info file in that folder.
 * package_folder throws for an id that is not one folder name. find_installed_package answers
 * nullopt for such ids, and also for folders that are missing, are plain files or hold no valid
 * info file. read_package_info lets the property tree's errors through.
 */
#include "app/installed_packages.hpp"

#include <boost/json.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <gtest/gtest.h>

#include "support/error_text.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::app {
namespace {

using test::temp_folder;

using test::error_of;

// Only A to Z are lowered and hyphens become underscores; other characters pass unchanged.
TEST(PackageIds, FromNames) {
    const std::pair<const char*, const char*> rows[] = {
        {"Mira-Coast", "mira_coast"},
        {"Brazilian-Portuguese", "brazilian_portuguese"},
        {"\u0410\u043d\u043d\u0430-X", "\u0410\u043d\u043d\u0430_x"},  // only A to Z are lowered
        {"ABC_1", "abc_1"},
        {"", ""},
    };
    for (const auto& [name, id] : rows) EXPECT_EQ(package_id_from_name(name), id) << name;
}

TEST(PackageIds, WithPackageId) {
    // An id from the name is appended when none is present; an existing id is kept even if it is
    // not a string.
    const auto derived = with_package_id(boost::json::parse(R"({"name":"Mira-Coast","x":1})").as_object());
    EXPECT_EQ(boost::json::serialize(derived), R"({"name":"Mira-Coast","x":1,"id":"mira_coast"})");
    const auto kept = with_package_id(boost::json::parse(R"({"name":"A","id":5})").as_object());
    EXPECT_EQ(boost::json::serialize(kept), R"({"name":"A","id":5})");
    // Without a name the lookup fails with "out of range"; a name that is not a string fails on
    // its type.
    EXPECT_EQ(error_of([] { with_package_id(boost::json::parse(R"({"x":1})").as_object()); }), "out of range");
    EXPECT_EQ(error_of([] { with_package_id(boost::json::parse(R"({"name":1})").as_object()); }), "value is not a string");
}

TEST(PackageFolders, RefuseIdsThatAreNotOneFolderName) {
    // The type picks the plural folder: voice gives voices.
    EXPECT_EQ(package_folder("/data", "anna", "voice"), "/data/voices/anna");
    EXPECT_EQ(package_folder_of_entry("/data", boost::json::parse(R"({"id":"ru"})").as_object(), "language"),
              "/data/languages/ru");
    for (const char* bad : {"", ".", "..", "../x", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(package_folder("/data", bad, "voice"), std::invalid_argument);
        // For the same bad ids, find returns nullopt instead of throwing.
        EXPECT_EQ(find_installed_package("/data", bad, "voice"), std::nullopt);
    }
    EXPECT_EQ(error_of([] { package_folder_of_entry("/data", boost::json::parse(R"({"id":1})").as_object(), "voice"); }),
              "value is not a string");
}

TEST(PackageInfo, ReadsInstalledFolders) {
    temp_folder data;
    data.write("voices/anna/voice.info", "name=Anna\nlanguage=Brazilian-Portuguese\nformat=3\nrevision=12\n");
    data.write("voices/boris/voice.info", "name=Boris\nandroid_id=ABC-1\nlanguage=Russian\nformat=1\nrevision=0\n");
    data.write("languages/russian/language.info", "name=Russian\nformat=2\nrevision=7\n");
    data.write("voices/noinfo/readme.txt", "");
    data.write("voices/badformat/voice.info", "name=X\nlanguage=Russian\nformat=three\nrevision=1\n");
    data.write("voices/nolang/voice.info", "name=X\nformat=1\nrevision=1\n");
    data.write("voices/file", "not a folder");

    const auto anna = find_installed_package(data.path(), "anna", "voice");
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->name, "Anna");
    EXPECT_EQ(anna->id, "anna");
    // The language name is turned into an id as well.
    EXPECT_EQ(anna->language, "brazilian_portuguese");
    EXPECT_EQ(anna->format, 3);
    EXPECT_EQ(anna->revision, 12);

    const auto boris = read_package_info(data / "voices/boris", "voice");
    // An android_id is used in place of the name.
    EXPECT_EQ(boris.id, "abc-1");  // android ids are only lowered

    const auto russian = find_installed_package(data.path(), "russian", "language");
    ASSERT_TRUE(russian);
    // For a language package, language is its own id.
    EXPECT_EQ(russian->language, "russian");
    EXPECT_EQ(russian->format, 2);

    for (const char* id : {"noinfo", "badformat", "nolang", "file", "missing"})
        EXPECT_EQ(find_installed_package(data.path(), id, "voice"), std::nullopt) << id;

    try {
        read_package_info(data / "voices/noinfo", "voice");
        ADD_FAILURE() << "no error";
    } catch (const boost::property_tree::ptree_bad_path& e) {
        // A folder without voice.info fails at the first required key, name, not when the file is
        // opened.
        EXPECT_STREQ(e.what(), "No such node (name)");
    }
    // A format that is not a number is bad data, while a missing language is a missing path.
    EXPECT_THROW(read_package_info(data / "voices/badformat", "voice"), boost::property_tree::ptree_bad_data);
    EXPECT_THROW(read_package_info(data / "voices/nolang", "voice"), boost::property_tree::ptree_bad_path);
}

}  // namespace
}  // namespace Orvanel::app
