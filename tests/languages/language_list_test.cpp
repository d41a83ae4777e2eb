/*
 * Tests how language_list builds its entries from a list of folders. Each folder is written under
 * its own temporary path, and the list is built over them in order with a recording logger and the
 * built-in front ends. When folders share a language, the higher format and revision wins, and the
 * earlier folder wins a tie. Folders of an unserved format, with no name, with an unsafe name or
 * that fail to load are logged and skipped. Further tests cover the exact log lines, the set of
 * front-end creators, the folder's own language name, case-insensitive lookup, enabled filtering
 * and version comparison.
 */
#include "language/language_list.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "languages/data_only_language_info.hpp"
#include "languages/language_front_ends.hpp"
#include "languages/russian_info.hpp"
#include "languages/tatar_info.hpp"
#include "support/recording_logger.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

using test::built_in_language;
using test::data_only_language;
using test::language_folder;

// Takes the folder by value and returns a changed copy, so one description can be reused with
// different versions.
language_folder with(language_folder folder, std::uint32_t format, std::uint32_t revision) {
    folder.format = format;
    folder.revision = revision;
    return folder;
}

enum class front_end { built_in, data_only };

struct expected_language {
    std::string name;
    std::uint32_t format, revision;
    // Used to index list_fixture::folders, so it must be below the number of folders in the row.
    std::size_t folder;  // index of the folder it came from
    front_end kind = front_end::built_in;
};

// Writes the folders as <tmp>/f0, <tmp>/f1, ... and builds the list over them in that order.
struct list_fixture {
    // The list is emplaced only after every folder is written, because the list reads the folders
    // as it is constructed.
    explicit list_fixture(const std::vector<language_folder>& descriptions) {
        for (std::size_t i = 0; i < descriptions.size(); ++i)
            folders.push_back(test::write_language_folder(t / ("f" + std::to_string(i)), descriptions[i]));
        list.emplace(folders, t / "dicts", logger, language_front_ends());
    }

    test::temp_folder t;
    std::vector<std::string> folders;
    std::shared_ptr<test::recording_logger> logger = std::make_shared<test::recording_logger>();
    // Held in an optional so its construction can wait until the constructor body has written the
    // folders.
    std::optional<language_list> list;
};

TEST(LanguageList, KeepsTheNewestFolderOfEachLanguage) {
    language_folder broken = data_only_language("Broken");
    // Removing the graph makes this folder fail as a data-only language. The row below expects
    // "Unable to open {1}/graph.txt".
    broken.graph.reset();
    language_folder no_name = data_only_language("");
    language_folder climbing = built_in_language("English");
    climbing.language_name = "..";
    language_folder slashed = data_only_language("a/b");
    language_folder tatar_override = data_only_language("Tatar");
    // Not data-only itself, but its graph lets the data-only front end serve it.
    language_folder later_tatar = built_in_language("Tatar", 5);
    later_tatar.graph = "a v";

    struct row {
        const char* what;
        std::vector<language_folder> folders;
        std::vector<expected_language> languages;
        std::vector<std::string> logged;
    };
    // With the same format 2, revision 7 beats revision 3 whichever folder it is in. "Of equal
    // folders the first wins" keeps folder 0. In the Tatar takeover, later_tatar at revision 5
    // beats both revision-1 folders and is served by the data-only front end.
    const row rows[] = {
        {"an empty folder list", {}, {}, {}},
        {"the higher revision wins, listed last",
         {with(built_in_language("Russian"), 2, 3), with(built_in_language("Russian"), 2, 7)},
         {{"Russian", 2, 7, 1}},
         {}},
        {"the higher revision wins, listed first",
         {with(built_in_language("Russian"), 2, 7), with(built_in_language("Russian"), 2, 3)},
         {{"Russian", 2, 7, 0}},
         {}},
        {"of equal folders the first wins",
         {built_in_language("Kyrgyz", 4), built_in_language("Kyrgyz", 4)},
         {{"Kyrgyz", 1, 4, 0}},
         {}},
        {"formats the front ends do not serve",
         {with(built_in_language("Russian"), 1, 0), with(built_in_language("Tatar"), 2, 0), language_folder{}},
         {},
         {"Unsupported language format", "Unsupported language format", "Unsupported language format"}},
        {"a data-only language of a new name",
         {data_only_language("Demo", 3), built_in_language("English", 1)},
         {{"Demo", 1, 3, 0, front_end::data_only}, {"English", 2, 1, 1}},
         {}},
        {"a data-only folder without a name", {no_name}, {}, {"Unsupported language format"}},
        {"a data-only folder takes over a built-in language",
         {built_in_language("Tatar", 1), tatar_override, later_tatar},
         {{"Tatar", 1, 5, 2, front_end::data_only}},
         {}},
        {"a broken folder is skipped, the others stay",
         {built_in_language("Georgian"), broken, built_in_language("Macedonian")},
         {{"Georgian", 1, 0, 0}, {"Macedonian", 1, 0, 2}},
         {"Language info creation failed", "Unable to open {1}/graph.txt"}},
        {"names that would leave the dictionary folder",
         {climbing, slashed, built_in_language("Esperanto")},
         {{"Esperanto", 1, 0, 2}},
         {"Language name is not a plain path component", "Language name is not a plain path component"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        list_fixture f(r.folders);
        const language_list& list = *f.list;
        // At least ten creators exist even with no folders, since the creators come from the
        // built-in front ends rather than from the folders.
        EXPECT_EQ(list.get_creators().size() >= 10, true);
        ASSERT_EQ(list.size(), r.languages.size());
        // The list iterates in name order. The expected languages are written in that order and
        // walked in step with it.
        auto entry = list.begin();
        for (const auto& e : r.languages) {
            SCOPED_TRACE(e.name);
            const auto& info = *entry->second;
            EXPECT_EQ(entry->first, e.name);
            EXPECT_EQ(info.get_name(), e.name);
            EXPECT_EQ(info.get_data_path(), f.folders[e.folder]);
            EXPECT_EQ(info.get_version_tag(),
                      e.name + "." + std::to_string(e.format) + "." + std::to_string(e.revision));
            EXPECT_EQ(list.get_versions().at(e.name), resource_version(e.format, e.revision));
            EXPECT_EQ(info.get_list(), &list);
            EXPECT_EQ(info.get_language_name(), e.name);
            // The user dictionary path is the dictionary folder joined with the language name.
            // Names like ".." and "a/b" are therefore rejected.
            EXPECT_EQ(info.get_userdict_path(), f.t / ("dicts/" + e.name));
            EXPECT_EQ(dynamic_cast<const data_only_language_info*>(&info) != nullptr, e.kind == front_end::data_only);
            ++entry;
        }
        std::vector<std::string> failures;
        // Every line must carry the "language_list" tag. Only level-3 lines are collected as
        // failures, in the order logged.
        for (const auto& [tag, level, message] : f.logger->lines()) {
            EXPECT_EQ(tag, "language_list");
            if (level == 3) failures.push_back(message);
        }
        std::vector<std::string> expected_failures;
        for (std::string line : r.logged) {
            // "{1}" in an expected message stands for the path of the second folder, which is
            // known only after the fixture writes it.
            if (auto at = line.find("{1}"); at != std::string::npos) line.replace(at, 3, f.folders[1]);
            expected_failures.push_back(line);
        }
        EXPECT_EQ(failures, expected_failures);
        // One "Path: " line is logged per folder, including the folders that are then skipped.
        EXPECT_EQ(f.logger->count_starting("Path: "), r.folders.size());
        EXPECT_TRUE(list.get_aliases().empty());
    }
}

TEST(LanguageList, LogsEachFolderAndItsDescription) {
    // A single served folder logs two level-2 lines, its path and then its name, format and
    // revision.
    list_fixture f({with(built_in_language("Russian"), 2, 7)});
    const std::vector<test::recording_logger::line> expected = {
        {"language_list", 2, "Path: " + f.folders[0]},
        {"language_list", 2, "Language resource: Russian, format: 2, revision: 7"},
    };
    EXPECT_EQ(f.logger->lines(), expected);
}

TEST(LanguageList, HasTheBuiltInFrontEnds) {
    list_fixture f({});
    std::vector<language_list::creator_key> keys;
    for (const auto& [key, creator] : f.list->get_creators()) keys.push_back(key);
    // Keys are the front-end name and format, and they are listed in name order.
    const std::vector<language_list::creator_key> expected = {
        {"Brazilian-Portuguese", 1}, {"English", 2}, {"Esperanto", 1}, {"Georgian", 1},  {"Kyrgyz", 1},
        {"Macedonian", 1},           {"Russian", 2}, {"Tatar", 1},     {"Ukrainian", 1}, {"Vietnamese", 1},
    };
    EXPECT_EQ(keys, expected);
}

// The folder's language name replaces the front-end name in get_language_name and in the user
// dictionary path. get_name and the info class still come from the built-in Russian front end.
TEST(LanguageList, KeepsTheLanguageNameOfTheFolder) {
    language_folder russian = built_in_language("Russian");
    russian.language_name = "Русский";
    list_fixture f({russian});
    const auto& info = *f.list->begin()->second;
    EXPECT_EQ(info.get_name(), "Russian");
    EXPECT_EQ(info.get_language_name(), "Русский");
    EXPECT_EQ(info.get_userdict_path(), f.t / "dicts/Русский");
    EXPECT_NE(dynamic_cast<const russian_info*>(&info), nullptr);
}

TEST(LanguageList, FindsEnabledLanguagesWithoutRegardToCase) {
    list_fixture f({built_in_language("English"), built_in_language("Tatar"), built_in_language("Ukrainian")});
    const language_list& list = *f.list;
    std::vector<std::string> names;
    for (const auto& [name, info] : list) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"English", "Tatar", "Ukrainian"}));

    // find matches the full name in any case, and matching never falls back to the "en" code. An
    // empty name matches nothing.
    EXPECT_EQ(list.find("english"), list.get_resources().find("English"));
    EXPECT_EQ(list.find("TATAR")->second->get_name(), "Tatar");
    EXPECT_EQ(list.find("en"), list.end());
    EXPECT_EQ(list.find(""), list.end());
    // Once disabled, a language is hidden from both find and find_enabled, though it stays in
    // iteration.
    list.find("Ukrainian")->second->get_enabled().set_value(false);
    EXPECT_EQ(list.find("ukrainian"), list.end());
    EXPECT_EQ(list.find_enabled("Ukrainian"), list.end());

    // A name not in the list is always newer. Versions compare format first: against Tatar {1, 0},
    // {1, 1} and {2, 0} are newer, while {1, 0} itself and {0, 99} are not.
    EXPECT_TRUE(list.is_newer("Chuvash", {1, 0}));
    EXPECT_TRUE(list.is_newer("Tatar", {1, 1}));
    EXPECT_TRUE(list.is_newer("Tatar", {2, 0}));
    EXPECT_FALSE(list.is_newer("Tatar", {1, 0}));
    EXPECT_FALSE(list.is_newer("Tatar", {0, 99}));
    EXPECT_TRUE(list.is_newer("tatar", {0, 0}));  // the versions are kept by exact name

    // next_enabled_resource returns the first enabled entry from its start. Restarting just past
    // each hit skips the disabled Ukrainian entry.
    std::vector<std::string> enabled;
    for (auto it = next_enabled_resource(list.begin(), list.end()); it != list.end();
         it = next_enabled_resource(std::next(it), list.end()))
        enabled.push_back(it->first);
    EXPECT_EQ(enabled, (std::vector<std::string>{"English", "Tatar"}));
}

}  // namespace
}  // namespace Orvanel
