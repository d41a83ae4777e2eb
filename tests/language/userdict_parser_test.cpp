#include "language/userdict/parser.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "language/userdict/grammar.hpp"
#include "support/temp_folder.hpp"
#include "userdict_fixture.hpp"

namespace Orvanel {
namespace {

using test::code_points_of;
using test::compile;
using test::temp_folder;
using test::userdict_info;
using lines = std::vector<std::string>;

TEST(UserdictParser, EachRuleLineCompilesIntoItsSteps) {
    struct row {
        const char* line;
        lines alternatives;
    };
    const std::vector<row> rows = {
        {"кот", {"StartOfToken (Substring кот) EndOfToken"}},
        {"*кот*", {"(Substring кот)"}},
        {"*кот", {"(Substring кот) EndOfToken"}},
        {"кот*", {"StartOfToken (Substring кот)"}},
        {"cat", {"StartOfToken (Substring cat) EndOfToken"}},
        {"кот=пёс", {"StartOfToken (Delete кот) (Insert пёс) EndOfToken"}},
        {"cat=кот/2", {"StartOfToken (Delete cat) (Insert кот) (StressSyllable 2) EndOfToken"}},
        {"кот=ко&т/u", {"StartOfToken (Delete кот) (Insert ко) WordBreak (Insert т) Unstressed EndOfToken"}},
        {"кот:[k_o_t]", {"StartOfToken (Substring кот) (Transcription k_o_t) EndOfToken"}},
        {"кот:[kot", {"StartOfToken (Substring кот) (Transcription kot) EndOfToken"}},
        {"ко+т/-2/1",
         {"StartOfToken (Substring ко) StressMark (Substring т) (StressSyllable -2) (StressSyllable 1) EndOfToken"}},
        {"кот/u", {"StartOfToken (Substring кот) Unstressed EndOfToken"}},
        {"кот/i", {"StartOfToken (Substring кот) Initialism EndOfToken"}},
        {"кот/f", {"StartOfToken (Substring кот) Foreign EndOfToken"}},
        {"кот/i/f", {"StartOfToken (Substring кот) Initialism Foreign EndOfToken"}},
        {"кот/f/i", {"StartOfToken (Substring кот) Foreign Initialism EndOfToken"}},
        {"кот/n", {"StartOfToken (Substring кот) Native EndOfToken"}},
        {"ко&шка/2", {"StartOfToken (Substring ко) WordBreak (Substring шка) (StressSyllable 2) EndOfToken"}},
        {"к(от=и+т)cat", {"StartOfToken (Substring к) (Delete от) (Insert и) StressMark (Insert т) (Substring cat) EndOfToken"}},
        {"кот{,ы}",
         {"StartOfToken (Substring кот) EmptyString EndOfToken", "StartOfToken (Substring кот) (Substring ы) EndOfToken"}},
        {"{}", {"StartOfToken EmptyString EndOfToken"}},
        // The first set varies slowest.
        {"{а,б}{в,г,д}",
         {"StartOfToken (Substring а) (Substring в) EndOfToken", "StartOfToken (Substring а) (Substring г) EndOfToken",
          "StartOfToken (Substring а) (Substring д) EndOfToken", "StartOfToken (Substring б) (Substring в) EndOfToken",
          "StartOfToken (Substring б) (Substring г) EndOfToken", "StartOfToken (Substring б) (Substring д) EndOfToken"}},
        {"ab{c,{d,e}f}",
         {"StartOfToken (Substring ab) (Substring c) EndOfToken",
          "StartOfToken (Substring ab) (Substring d) (Substring f) EndOfToken",
          "StartOfToken (Substring ab) (Substring e) (Substring f) EndOfToken"}},
        // A collocation: the blank stands for the end of one token and the start of the next.
        {"кот пёс*", {"StartOfToken (Substring кот) EndOfToken StartOfToken (Substring пёс)"}},
        {"*кот=кит пёс", {"(Delete кот) (Insert кит) EndOfToken StartOfToken (Substring пёс) EndOfToken"}},
        {"кот:[k]  x", {"StartOfToken (Substring кот) (Transcription k) EndOfToken StartOfToken (Substring x) EndOfToken"}},
        // Symbol rules: blanks around "=" are allowed, and blanks separate words.
        {"% = про цент/2", {"StartOfToken (Symbol %) (Insert про) WordBreak (Insert цент) (StressSyllable 2) EndOfToken"}},
        {"%=про&цент/f", {"StartOfToken (Symbol %) (Insert про) WordBreak (Insert цент) Foreign EndOfToken"}},
        {"#65=а", {"StartOfToken (Symbol A) (Insert а) EndOfToken"}},
        {"#==ра+вно", {"StartOfToken (Symbol =) (Insert ра) StressMark (Insert вно) EndOfToken"}},
        {"  кот  ; a remark", {"StartOfToken (Substring кот) EndOfToken"}},
        // Lines that are nothing, or syntax errors: no rule.
        {"", {}},
        {"   ; only a remark", {}},
        {"кот = пёс", {}},  // blanks around the "=" of a token rule
        {"cat=kat", {}},    // an insertion needs native letters
        {"кот:", {}},
        {"(кот)", {}},
        {"{кот", {}},
        {"кот}", {}},
        {"%", {}},
        {"% пёс", {}},
        {"кот/2/i", {}},
        {"кот/u/u", {}},
        {"кот * пёс", {}},
        {"кот\\e", {}},    // a word-list end outside a section
        {"=", {}},
    };
    temp_folder t;
    const userdict_info info(t.path());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(compile(info, std::string(r.line) + "\n"), r.alternatives);
        EXPECT_EQ(compile(info, std::string(r.line) + "\r\n"), r.alternatives);
    }
}

TEST(UserdictParser, ALineWithAnErrorAddsNothingAndTheNextLineStartsClean) {
    temp_folder t;
    const userdict_info info(t.path());
    const std::string file =
        "кот\n"
        "(кот=\n"           // the line ends inside a replacement
        "пёс\r"
        "=кот\n"            // an error at the very start
        "{а,б}}\n"          // a token the parser cannot use after a complete rule
        "; V 3\n"
        "\n"
        "лес/u";            // the last line may end without a line end
    EXPECT_EQ(compile(info, file + "\n"), (lines{"StartOfToken (Substring кот) EndOfToken",
                                                "StartOfToken (Substring пёс) EndOfToken",
                                                "StartOfToken (Substring лес) Unstressed EndOfToken"}));
    // Without a final line end the last line is never complete.
    EXPECT_EQ(compile(info, file).size(), 2u);
}

TEST(UserdictParser, ALineNestedBeyondTheStackGoesOnAsThoughItBeganALine) {
    temp_folder t;
    const userdict_info info(t.path());
    // The start entry and the empty prefix leave room for 98 braces; the 99th
    // is dropped with the stack, and "кот" begins a line of its own.
    EXPECT_EQ(compile(info, std::string(98, '{') + "кот\nпёс\n"), (lines{"StartOfToken (Substring пёс) EndOfToken"}));
    EXPECT_EQ(compile(info, std::string(99, '{') + "кот\nпёс\n"),
              (lines{"StartOfToken (Substring кот) EndOfToken", "StartOfToken (Substring пёс) EndOfToken"}));
    // Any depth of nesting is safe.
    EXPECT_EQ(compile(info, std::string(99 * 2000, '{') + "кот\n" + std::string(100000, '}') + "\nпёс\n"),
              (lines{"StartOfToken (Substring кот) EndOfToken", "StartOfToken (Substring пёс) EndOfToken"}));
}

// A line of n sets of two letters each: 2^n alternatives of n + 2 steps.
std::string sets_line(int n) {
    std::string line;
    for (int i = 0; i < n; ++i) line += "{а,б}";
    return line + "\n";
}

TEST(UserdictParser, SetsThatWouldMultiplyBeyondTheLimitsDropTheirLine) {
    temp_folder t;
    const userdict_info info(t.path());
    EXPECT_EQ(compile(info, sets_line(12)).size(), 4096u);
    EXPECT_EQ(compile(info, sets_line(13) + "кот\n"), (lines{"StartOfToken (Substring кот) EndOfToken"}));

    struct row {
        userdict::parse_limits limits;
        std::size_t alternatives;  // of three lines of 3 sets: 8 alternatives of 5 steps each
    };
    const std::vector<row> rows = {
        {{8, 40, 120}, 24},
        {{7, 40, 120}, 0},
        {{8, 39, 120}, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(compile(info, sets_line(3) + sets_line(3) + sets_line(3), r.limits).size(), r.alternatives);
    }
    // The file's limit refuses the whole file.
    EXPECT_THROW(compile(info, sets_line(3) + sets_line(3) + sets_line(3), {8, 40, 119}), std::length_error);
}

TEST(UserdictParser, WordListSectionsGiveTheWordsAndTheirReplacements) {
    struct row {
        const char* file;
        userdict::word_list words;
        std::size_t rules;
    };
    const std::vector<row> rows = {
        {"кот\n\\s\nдом=изба\nдом=хата\nлес=бор ; a remark\n\\e\nпёс\n", {{"дом", "изба"}, {"лес", "бор"}}, 2},
        // A later section replaces the earlier one.
        {"\\s\nа=б\n\\e\n\\s\nв=г\n\\e\n", {{"в", "г"}}, 0},
        // Broken entries are skipped, and an end mark right after a word or its
        // "=" goes with the broken entry.
        {"\\s\nкот = пёс\ncat=кот\nкот=cat\nдом=\\e\nлес=луг\n", {{"лес", "луг"}}, 0},
        {"\\s дом=изба", {{"дом", "изба"}}, 0},
        {"\\e\n\\s\n\\e\nдом=изба\n", {}, 1},
    };
    temp_folder t;
    const userdict_info info(t.path());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const auto result = userdict::parse_rules(info, code_points_of(r.file));
        EXPECT_EQ(result.words, r.words);
        EXPECT_EQ(result.rules.size(), r.rules);
    }
}

TEST(UserdictParser, SpecialCharactersOfTheLanguageBecomePartsOfLetterRuns) {
    temp_folder t;
    t.write("language.conf", "userdict.special_chars = -=\n");
    const userdict_info info(t.path());
    EXPECT_EQ(compile(info, "кот=пёс\nпол-года/2\n"),
              (lines{"StartOfToken (Substring кот=пёс) EndOfToken", "StartOfToken (Substring пол-года) (StressSyllable 2) EndOfToken"}));
}

TEST(UserdictGrammar, BuildsItsTablesWithoutConflicts) { EXPECT_NO_THROW(userdict::grammar::tables()); }

}  // namespace
}  // namespace Orvanel
