/*
 * Tests how the user dictionary merges rule files: a packaged or downloaded system file, a user
 * file, then each file of the dictionary folder. Each test builds a temporary language folder
 * through dictionary_sources, constructs a dictionary from the resulting info, and reads rules
 * back through rule_for. For a whole-token key the rule read last is kept, while in the word list
 * the first replacement read for a word stays. The remaining tests cover choosing the system file
 * by revision, an unreadable system file failing the construction, and building the dictionary
 * through the language factory.
 */
#include "language/userdict/dictionary.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "language/userdict/correction.hpp"
#include "support/language_files.hpp"
#include "support/temp_folder.hpp"
#include "userdict_fixture.hpp"

namespace Orvanel {
namespace {

using test::code_points_of;
using test::temp_folder;
using test::userdict_info;
using userdict::dictionary;

// The rule stored for a whole-token key, described; "none" when there is none.
std::string rule_for(const dictionary& d, const std::string& token) {
    // The key is wrapped in the token marks so that it matches the node a whole-token line such as
    // "кот=а" compiles to (StartOfToken ... EndOfToken); the bare letters would reach a different
    // node or none.
    userdict::code_points key{userdict::start_of_token_mark};
    for (std::uint32_t c : code_points_of(token)) key.push_back(c);
    key.push_back(userdict::end_of_token_mark);
    const auto* found = d.get_tree().find(key);
    // A found node may be an inner node left by a split and carry no rule, so both the pointer and
    // its rule are checked before describing.
    return found && found->rule ? found->rule->describe() : "none";
}

std::string replaced_by(const std::string& from, const std::string& to) {
    // The description a line "from=to" compiles to, for comparing with rule_for.
    return "StartOfToken (Delete " + from + ") (Insert " + to + ") EndOfToken";
}

// A language folder with an optional packaged source, downloaded files and a
// user-dictionary folder.
struct dictionary_sources {
    temp_folder t;
    // The language data folder, which holds the packaged source under userdict/src.
    std::string data = t.make_folder("data");
    // The user-dictionary folder path; nothing is created there until in_folder writes a file.
    std::string folder = t / "dicts";

    void packaged(const std::string& content) { t.write("data/userdict/src/main.dic", content); }
    std::string file(const std::string& name, const std::string& content) { return t.write(name, content); }
    std::string in_folder(const std::string& name, const std::string& content) { return t.write("dicts/" + name, content); }
    // The info refers to data and folder; the two paths select the downloaded system file and the
    // user file.
    std::unique_ptr<userdict_info> info(const std::string& system_path = {}, const std::string& user_path = {}) {
        auto made = std::make_unique<userdict_info>(data, folder);
        made->set_dictionary_paths(system_path, user_path);
        return made;
    }
};

TEST(UserdictDictionary, LoadsTheSystemTheUserAndTheFolderFilesInThisOrder) {
    dictionary_sources s;
    // With no downloaded file given, this packaged source serves as the system file.
    s.packaged("кот=а\nлес=а\n\\s\nдом=изба\n\\e\n");
    const std::string user = s.file("user.dic", "кот=б\nпёс=б\n\\s\nдом=хата\nрека=ручей\n\\e\n");
    // Folder files in byte order of their names: "B" before "a".
    s.in_folder("a.dic", "кот=г\n\\s\nсад=луг\n\\e\n");
    // Files are read in byte order of their names, so "B.dic" (0x42) is read before "a.dic"
    // (0x61), and a.dic is the last source of all.
    s.in_folder("B.dic", "кот=в\nпёс=в\n\\s\nсад=двор\n\\e\n");
    const auto info = s.info({}, user);
    const dictionary d(*info);

    // All four sources set "кот"; a.dic, read last, gives "г".
    EXPECT_EQ(rule_for(d, "кот"), replaced_by("кот", "г"));
    // The user file says "б" and B.dic, read after it, says "в".
    EXPECT_EQ(rule_for(d, "пёс"), replaced_by("пёс", "в"));
    EXPECT_EQ(rule_for(d, "лес"), replaced_by("лес", "а"));
    EXPECT_EQ(rule_for(d, "рыба"), "none");
    // "дом" keeps "изба" from the system file over the user's "хата", and "сад" keeps "двор" from
    // B.dic over a.dic's "луг": the first replacement read wins.
    EXPECT_EQ(d.get_words(), (userdict::word_list{{"дом", "изба"}, {"река", "ручей"}, {"сад", "двор"}}));
    // The dictionary sorts its tree once loading ends.
    EXPECT_TRUE(d.get_tree().is_sorted());
    // The dictionary refers to the very info object it was built from.
    EXPECT_EQ(&d.get_info(), info.get());
}

TEST(UserdictDictionary, ABrokenFileAddsNothingAndTheOthersStillLoad) {
    dictionary_sources s;
    s.in_folder("0-empty.dic", "");
    // Invalid UTF-8 drops the whole file, its valid first line included, so "кот" has no rule.
    s.in_folder("1-not-utf8.dic", "кот=а\n\xFF\xFE\n");
    // Though the parser never completes a last line without a line end, this file still gives its
    // rule.
    s.in_folder("2-no-line-end.dic", "пёс=б");
    // The error lines are skipped; "лес=в" and the unterminated section with "дом=хата" still
    // count.
    s.in_folder("3-errors.dic", "лес = а\n{{\nлес=в\n\\s\nдом=хата");
    // A file in a subfolder is not read, so "кот" stays without a rule.
    s.in_folder("sub/4.dic", "кот=д\n");
    // A folder named like a dictionary file is passed over without error.
    std::filesystem::create_directory(s.t / "dicts/5-folder");
    // Absent system and user files are no error.
    const auto info = s.info(s.t / "missing-system.dic", s.t / "missing-user.dic");
    const dictionary d(*info);
    EXPECT_EQ(rule_for(d, "кот"), "none");
    EXPECT_EQ(rule_for(d, "пёс"), replaced_by("пёс", "б"));
    EXPECT_EQ(rule_for(d, "лес"), replaced_by("лес", "в"));
    EXPECT_EQ(d.get_words(), (userdict::word_list{{"дом", "хата"}}));

    // No sources at all: an empty, sorted dictionary.
    dictionary_sources none;
    const auto bare = none.info();
    const dictionary empty(*bare);
    EXPECT_TRUE(empty.get_tree().get_root().children.empty());
    EXPECT_TRUE(empty.get_tree().is_sorted());
}

// The revision comes from a ";V n" line; a file without one counts as 1 when packaged and 2 when
// downloaded, so an empty downloaded file ties with ";V 2" and wins, and loses to ";V 3".
TEST(UserdictDictionary, TheSystemFileIsTheOneWithTheHigherRevisionTheDownloadedOneWinningTies) {
    struct row {
        const char* packaged;    // null: no packaged file
        const char* downloaded;  // null: no downloaded file
        const char* chosen;      // "packaged", "downloaded" or "none"
    };
    // Each row names the file whose "кот" replacement should end up in the dictionary; ";V 0"
    // downloaded loses to the packaged default of 1.
    const std::vector<row> rows = {
        {";V 5\n", ";V 4\n", "packaged"},
        {";V 4\n", ";V 4\n", "downloaded"},
        {";V 3\n", ";V 12\n", "downloaded"},
        {"", "", "downloaded"},              // no revisions: 1 against 2
        {";V 2\n", "", "downloaded"},
        {";V 3\n", "", "packaged"},
        {"", ";V 0\n", "packaged"},
        {";V 7\n", nullptr, "packaged"},
        {nullptr, ";V 1\n", "downloaded"},
        {nullptr, nullptr, "none"},
    };
    // Each row gets a fresh folder, so no row sees another's files.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.packaged ? r.packaged : "-") + " / " + (r.downloaded ? r.downloaded : "-"));
        dictionary_sources s;
        if (r.packaged) s.packaged(std::string(r.packaged) + "кот=пак\n");
        const std::string downloaded =
            r.downloaded ? s.file("system.dic", std::string(r.downloaded) + "кот=сет\n") : s.t / "absent.dic";
        const auto info = s.info(downloaded);
        const dictionary d(*info);
        // Which source was chosen shows in the replacement "кот" got: "пак" from the packaged
        // file, "сет" from the downloaded one.
        const std::string chosen = rule_for(d, "кот") == replaced_by("кот", "пак")   ? "packaged"
                                   : rule_for(d, "кот") == replaced_by("кот", "сет") ? "downloaded"
                                                                                    : "none";
        EXPECT_EQ(chosen, r.chosen);
    }
}

// The revisions must be read to choose between the two files, so an unreadable downloaded file
// makes the constructor throw io::open_error instead of falling back.
TEST(UserdictDictionary, ASystemFileWhoseRevisionCannotBeReadStopsTheConstruction) {
    // The super-user could still read the file and no exception would be thrown.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the super-user";
    dictionary_sources s;
    s.packaged(";V 1\nкот=пак\n");
    const std::string downloaded = s.file("system.dic", ";V 2\nкот=сет\n");
    std::filesystem::permissions(downloaded, std::filesystem::perms::none);
    const auto info = s.info(downloaded);
    EXPECT_THROW(dictionary{*info}, io::open_error);
}

TEST(UserdictDictionary, ALanguageBuildsItsDictionaryThroughTheFactory) {
    dictionary_sources s;
    // The base language files let test_language be built from this data folder.
    test::write_language_files(s.data, test::base_language_files());
    s.in_folder("mine.dic", "кот=пёс\n");
    const auto info = s.info();
    language_components components;
    components.build_user_dictionary = userdict::build_dictionary;
    const test::test_language lang(*info, components);
    // The factory result is exposed through the generic accessor; the cast confirms it is a
    // userdict dictionary and not some other type.
    const auto* built = dynamic_cast<const dictionary*>(lang.get_user_dictionary());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(rule_for(*built, "кот"), replaced_by("кот", "пёс"));
}

}  // namespace
}  // namespace Orvanel
