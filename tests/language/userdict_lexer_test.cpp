#include "language/userdict/lexer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "language/userdict/correction.hpp"
#include "support/temp_folder.hpp"
#include "userdict_fixture.hpp"

namespace Orvanel {
namespace {

using test::code_points_of;
using test::temp_folder;
using test::userdict_info;
using userdict::lexer;
using userdict::token;

std::string type_name(std::int32_t type) {
    static const char* const names[] = {"SKIP",    "NEWLINE", "EQUALS",  "SPACE",   "STAR",    "COLON",
                                        "AND",     "LPAREN",  "RPAREN",  "LBRACE",  "RBRACE",  "COMMA",
                                        "NATIVE",  "ENGLISH", "SYM",     "PLUS",    "STRESS",  "UNSTRESSED",
                                        "INITIAL", "FOREIGN", "NATIVE_FLAG", "X_SAMPA"};
    if (type == -2) return "LIST_START";
    if (type == -1) return "LIST_END";
    return names[type];
}

// Every token of the input: its type, and its text in parentheses when it has one.
std::string tokens_of(const language_info& info, const std::string& input) {
    const auto values = code_points_of(input);
    lexer source(info, values);
    std::string out;
    while (auto t = source.next_token()) {
        if (!out.empty()) out += ' ';
        out += type_name(t->type);
        if (!t->text.empty()) out += "(" + userdict::to_utf8(t->text) + ")";
    }
    return out;
}

TEST(UserdictLexer, SplitsALineIntoTheTokensOfTheGrammar) {
    struct row {
        const char* input;
        const char* tokens;
    };
    const std::vector<row> rows = {
        // Blanks at the start, before a comment and before a line end are nothing.
        {"  кот ;комментарий\n", "SKIP NATIVE(кот) SKIP SKIP NEWLINE"},
        {"кот cat\tпёс  \r\n", "NATIVE(кот) SPACE ENGLISH(cat) SPACE NATIVE(пёс) SKIP NEWLINE"},
        {"кот;x\n", "NATIVE(кот) SKIP NEWLINE"},
        {"a\rb\n\rc", "ENGLISH(a) NEWLINE ENGLISH(b) NEWLINE NEWLINE ENGLISH(c)"},
        {"=*:&(){},+", "EQUALS STAR COLON AND LPAREN RPAREN LBRACE RBRACE COMMA PLUS"},
        {"% = а", "SYM(%) SPACE EQUALS SPACE NATIVE(а)"},
        {"/1/-9/u/i/f/n", "STRESS(1) STRESS(-9) UNSTRESSED INITIAL FOREIGN NATIVE_FLAG"},
        // "/" that starts nothing is a symbol; the lexer goes on after it.
        {"/0/-x/", "SYM(/) SYM(0) SYM(/) SYM(-) ENGLISH(x) SYM(/)"},
        {"[kot]a", "X_SAMPA(kot) ENGLISH(a)"},
        {"[k_o\n", "X_SAMPA(k_o) NEWLINE"},
        {"[ a", "SYM([) SPACE ENGLISH(a)"},
        {"[]", "SYM([) SYM(])"},
        {"[\n", "SYM([) NEWLINE"},
        {"\\s\\e\\x", "LIST_START LIST_END SYM(\\) ENGLISH(x)"},
        // "#" escapes: a decimal code point, else its first digit, else the next character.
        {"#65#=#", "SYM(A) SYM(=) SYM(#)"},
        {"#1114111", "SYM(\U0010FFFF)"},
        {"#1114112", "SYM(1)"},
        {"#55296", "SYM(5)"},
        {"#99999999999999999999999", "SYM(9)"},
        {"é!", "SYM(é) SYM(!)"},
    };
    temp_folder t;
    const userdict_info info(t.path());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(tokens_of(info, r.input), r.tokens);
    }
}

TEST(UserdictLexer, TheLanguagesLettersWordCharactersAndSpecialCharactersAreNativeLetters) {
    temp_folder t;
    t.write("language.conf", "userdict.special_chars = =[\n");
    userdict_info info(t.path());
    info.extra_letters.insert('\'');
    // "[" opens a transcription before it can be a letter; the "=" of the
    // special characters is no longer punctuation.
    EXPECT_EQ(tokens_of(info, "кот=пёс'x [ab] [=a"), "NATIVE(кот=пёс') ENGLISH(x) SPACE X_SAMPA(ab) SPACE X_SAMPA(=a)");
    EXPECT_EQ(tokens_of(info, "[ ["), "NATIVE([) SPACE NATIVE([)");

    // ASCII letters that belong to the language are native letters too.
    const userdict_info latin(t.path(), "/nowhere", userdict_info::alphabet::latin);
    EXPECT_EQ(tokens_of(latin, "abc XY"), "NATIVE(abc) SPACE ENGLISH(XY)");
    lexer source(latin, {});
    EXPECT_EQ(source.get_special_characters(), (std::set<std::uint32_t>{'=', '['}));
    EXPECT_FALSE(source.next_token());
}

}  // namespace
}  // namespace Orvanel
