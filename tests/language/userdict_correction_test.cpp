/*
 * Tests the user-dictionary correction steps: parsed rules applied through a correction_state to
 * the tokens of a "Token" relation, and the token_cursor that walks token text between start and
 * end marks. Also covered are the errors from bad tokens and misplaced deletions, how stress steps
 * combine, and each step's description and key. run compiles one dictionary line, applies the
 * first rule's steps from the first token, copies whatever the cursor has not passed, and sums up
 * each token so that a row compares one string.
 */
#include "language/userdict/correction.hpp"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <utf8.h>

#include "core/utterance.hpp"
#include "language/userdict/correction_state.hpp"
#include "language/userdict/parser.hpp"
#include "support/language_files.hpp"
#include "support/temp_folder.hpp"
#include "support/utterance_builder.hpp"
#include "userdict_fixture.hpp"

namespace Orvanel {
namespace {

using test::code_points_of;
using test::temp_folder;
using test::userdict_info;
using namespace userdict;

// A loaded test language with lower-case Latin letters and the vowels a, e, i, o, u.
struct latin_language {
    // The userdict_info gets the written base files as its data path, "/nowhere" as its dictionary
    // path, the Latin alphabet, and whether stress marks are honoured. Without them, the row ca+b
    // leaves its token untouched.
    explicit latin_language(bool stress_marks = true)
        : info(test::write_language_files(folder.path(), test::base_language_files()), "/nowhere",
               userdict_info::alphabet::latin, stress_marks),
          lang(info) {}
    temp_folder folder;
    userdict_info info;
    test::test_language lang;
};

// What the dictionary made of a token: "untouched" (with its children, if
// any), or its language, its words and what the last word was given.
std::string summary(const item& token) {
    std::string out;
    // Only a token that a rule rewrote carries userdict; an untouched one reports just whether it
    // has children.
    if (!token.has_feature("userdict")) {
        out = "untouched";
        if (token.first_child()) out += " with children";
        return out;
    }
    out = "lang=" + token.get("lang").as<std::string>() + " words=";
    for (const item* w = token.first_child(); w; w = w->next()) out += (w == token.first_child() ? "" : ",") + w->get_name();
    // Stress, transcription and lseq are read from the last word only, so earlier words of a split
    // show just their names.
    const item& last = token.get_last_child();
    if (last.has_feature("stress_pattern")) {
        std::ostringstream s;
        s << last.get("stress_pattern").as<stress_pattern>();
        out += " stress=" + s.str();
    }
    if (last.has_feature("userdict_transcription"))
        out += " xsampa=" + last.get("userdict_transcription").as<std::string>();
    if (last.has_feature("lseq")) out += " lseq";
    return out;
}

// Applies the first alternative of the line from the start of the first token
// of the "Token" relation (tokens are the children of its top-level items),
// copies the rest, and sums up every token.
std::string run(const test::test_language& lang, const std::string& tokens, const std::string& line) {
    utterance utt;
    relation& r = test::add_tree(utt, "Token", tokens);
    const auto compiled = parse_rules(lang.get_info(), code_points_of(line + "\n"));
    // A line that yields no rule is reported as such instead of leaving every token untouched.
    if (compiled.rules.empty()) return "no rule";
    correction_state state(lang);
    // The cursor starts on the first child of the first top-level item; top-level items hold no
    // text of their own.
    state.get_cursor().set_item(*r.head()->first_child());
    for (const auto& step : compiled.rules.front().steps) step->apply(state);
    while (state.get_cursor().get_item()) state.copy_current();
    std::string out;
    for (item* parent = r.head(); parent; parent = parent->next())
        for (item* token = parent->first_child(); token; token = token->next())
            out += (out.empty() ? "" : " | ") + summary(*token);
    return out;
}

TEST(UserdictCorrections, RulesRewriteTheTokensTheyMatch) {
    struct row {
        const char* tokens;
        const char* line;
        bool stress_marks;
        const char* result;
    };
    // Where the + stands decides the middle stress number: c+ab and +cab give 1:1:0 while ca+b
    // gives 1:2:0. In the multi-token rows one line rewrites both ab and c, while d under r stays
    // untouched. A line that begins with * matches nothing here, so all three tokens stay
    // untouched.
    const std::vector<row> rows = {
        {"p(abc)", "abc", true, "untouched"},
        {"p(abc)", "abc=+", true, "untouched"},  // the whole text deleted: no word
        {"p(abc)", "abc=ca", true, "lang=Test words=ca"},
        {"p(abc)", "ab&c", true, "lang=Test words=ab,c"},
        {"p(abc)", "a&b*", true, "lang=Test words=a,bc"},  // the rest after a break is a word of its own
        {"p(cab)", "c+ab", true, "lang=Test words=cab stress=1:1:0"},
        {"p(cab)", "ca+b", true, "lang=Test words=cab stress=1:2:0"},
        {"p(cab)", "+cab", true, "lang=Test words=cab stress=1:1:0"},
        {"p(cab)", "ca+b", false, "untouched"},
        {"p(abc)", "abc/2", true, "lang=Test words=abc stress=1:2:0"},
        {"p(abc)", "abc/-1/3", true, "lang=Test words=abc stress=1:4:1"},
        {"p(abc)", "a+bc/u", true, "lang=Test words=abc stress=2:0:0"},
        {"p(abc)", "abc/i", true, "lang=Test words=abc lseq"},
        {"p(abc)", "abc:[A_b]", true, "lang=Test words=abc xsampa=A_b"},
        {"p(abc)", "abc/f", true, "lang=Test words=abc"},  // no second language: its own
        {"p(abc)", "abc/n", true, "lang=Test words=abc"},
        {"p(%)", "% = ab c", true, "lang=Test words=ab,c"},
        {"p(ab c) q r(d)", "ab=ba c=x*", true, "lang=Test words=ba | lang=Test words=x | untouched"},
        {"p(ab c) q r(d)", "*b c d", true, "untouched | untouched | untouched"},
    };
    // Two languages, because the stress-mark setting is fixed when the userdict_info is built.
    latin_language with_marks(true);
    latin_language without_marks(false);
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.tokens) + " / " + r.line);
        EXPECT_EQ(run(r.stress_marks ? with_marks.lang : without_marks.lang, r.tokens, r.line), r.result);
    }
}

TEST(UserdictCorrections, TheCursorWalksEveryTokenWithItsBoundaryMarks) {
    utterance utt;
    // p2 has no children, so it adds nothing to the walk, and the marks show that each token is
    // bracketed on its own.
    relation& r = test::add_tree(utt, "Token", "p1(ab c) p2 p3(d)");
    token_cursor cursor;
    cursor.set_item(*r.head()->first_child());
    std::string walk;
    for (int guard = 0; cursor.get_item() && guard < 100; ++guard) {
        const std::uint32_t c = cursor.get_current();
        // Text code points are turned back into UTF-8 one at a time; the marks are drawn as angle
        // brackets.
        walk += c == start_of_token_mark ? "<" : c == end_of_token_mark ? ">" : to_utf8({c});
        cursor.advance();
    }
    EXPECT_EQ(walk, "<ab><c><d>");
    cursor.advance();  // nothing once the tokens are exhausted
    EXPECT_EQ(cursor.get_item(), nullptr);
    // After the last token the item is null, and the current code point reads as the start mark.
    EXPECT_EQ(cursor.get_current(), start_of_token_mark);
}

TEST(UserdictCorrections, BadTokensAndMisplacedStepsRaise) {
    latin_language l;
    utterance utt;
    relation& r = utt.add_relation("Token");
    item& plain = r.append();
    plain.set("name", "ab");

    token_cursor cursor;
    item& unnamed = r.append();
    try {
        cursor.set_item(unnamed);
        ADD_FAILURE() << "an item without a name was taken";
    } catch (const feature_not_found& e) {
        EXPECT_STREQ(e.what(), "Feature not found: name");
    }
    // A name that is not a string raises bad_cast instead.
    unnamed.set("name", true);
    EXPECT_THROW(cursor.set_item(unnamed), std::bad_cast);

    // A top-level token without a next sibling has no parent to go on from.
    unnamed.set("name", "");
    cursor.set_item(unnamed);
    cursor.advance();
    EXPECT_EQ(cursor.get_current(), end_of_token_mark);
    EXPECT_THROW(cursor.advance(), item_not_found);

    item& broken = r.append();
    broken.set("name", std::string("a\xFF"));
    cursor.set_item(broken);
    cursor.advance();
    // The cursor yields 'a', and the next advance raises utf8::exception on the rest of the name.
    EXPECT_EQ(cursor.get_current(), std::uint32_t{'a'});
    EXPECT_THROW(cursor.advance(), utf8::exception);

    // Deleting a boundary: at the start mark, and at the end mark.
    for (const auto& step : std::vector<std::shared_ptr<const correction>>{
             std::make_shared<deletion>(code_points{'a'}), std::make_shared<symbol>('a')}) {
        correction_state state(l.lang);
        state.get_cursor().set_item(plain);
        try {
            step->apply(state);
            ADD_FAILURE() << step->describe();
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Nothing to delete");
        }
    }
    correction_state state(l.lang);
    state.get_cursor().set_item(plain);
    state.copy_current();
    // A deletion longer than the text that is left raises, and the test expects the cursor to
    // stand on the end mark afterwards.
    EXPECT_THROW(deletion(code_points{'a', 'b', 'c'}).apply(state), std::logic_error);
    EXPECT_EQ(state.get_cursor().get_current(), end_of_token_mark);
}

TEST(UserdictCorrections, StressStepsCombineAsTheyAreApplied) {
    latin_language l;
    correction_state state(l.lang);
    // unstressed_flag after a stressed number switches the pattern to unstressed with both counts
    // zero. Numbers given afterwards switch the kind back to stressed_given.
    stressed_syl_number(2).apply(state);
    unstressed_flag().apply(state);
    EXPECT_EQ(state.stress, (stress_pattern{stress_pattern::unstressed, 0, 0}));
    stressed_syl_number(3).apply(state);
    stressed_syl_number(-2).apply(state);
    EXPECT_EQ(state.stress, (stress_pattern{stress_pattern::stressed_given, 4, 2}));

    // A mark beyond the 32nd syllable changes nothing, and sets changed only
    // when a stressed syllable was given before.
    state.reset_word();
    state.output = code_points(32, 'a');
    stress_mark().apply(state);
    EXPECT_EQ(state.stress, stress_pattern{});
    EXPECT_FALSE(state.changed);
    // With one vowel fewer in the output, the mark falls within the first 32 syllables and is
    // recorded.
    state.output.pop_back();
    stress_mark().apply(state);
    EXPECT_EQ(state.stress, (stress_pattern{stress_pattern::stressed_given, 0x80000000u, 0}));
    EXPECT_TRUE(state.changed);

    word_transcription("k_o").apply(state);
    initialism_flag().apply(state);
    foreign_flag().apply(state);
    // reset_word clears the output, transcription, changed, initialism, foreign and stress
    // together.
    state.reset_word();
    EXPECT_TRUE(state.output.empty() && state.transcription.empty() && !state.changed && !state.initialism &&
                !state.foreign && state.stress == stress_pattern{});
}

TEST(UserdictCorrections, StepsDescribeThemselvesAndGiveTheirKeys) {
    struct row {
        std::shared_ptr<const correction> step;
        const char* description;
        code_points key;
    };
    // Only steps that must match text have a key, the text they match. Insertion, flags, stress
    // steps and the transcription match nothing, and the two boundary steps match their marks.
    const std::vector<row> rows = {
        {std::make_shared<substring>(code_points{0x43A, 'a'}), "(Substring кa)", {0x43A, 'a'}},
        {std::make_shared<deletion>(code_points{'a', 'b'}), "(Delete ab)", {'a', 'b'}},
        {std::make_shared<insertion>(code_points{'a', 'b'}), "(Insert ab)", {}},
        {std::make_shared<symbol>('%'), "(Symbol %)", {'%'}},
        {std::make_shared<empty_string>(), "EmptyString", {}},
        {std::make_shared<stress_mark>(), "StressMark", {}},
        {std::make_shared<stressed_syl_number>(-2), "(StressSyllable -2)\n", {}},
        {std::make_shared<unstressed_flag>(), "Unstressed", {}},
        {std::make_shared<initialism_flag>(), "Initialism", {}},
        {std::make_shared<foreign_flag>(), "Foreign", {}},
        {std::make_shared<native_flag>(), "Native", {}},
        {std::make_shared<word_break>(), "WordBreak", {}},
        {std::make_shared<start_of_token>(), "StartOfToken", {start_of_token_mark}},
        {std::make_shared<end_of_token>(), "EndOfToken", {end_of_token_mark}},
        {std::make_shared<word_transcription>("k_o"), "(Transcription k_o)", {}},
    };
    rule whole;
    code_points whole_key;
    for (const auto& r : rows) {
        EXPECT_EQ(r.step->describe(), r.description);
        EXPECT_EQ(r.step->key(), r.key) << r.description;
        whole.steps.push_back(r.step);
        whole_key.insert(whole_key.end(), r.key.begin(), r.key.end());
    }
    // A rule's key is its steps' keys joined in order.
    EXPECT_EQ(whole.key(), whole_key);

    std::string text = "x";
    const code_points marks{'a', start_of_token_mark};
    // The boundary marks are not encodable code points, a surrogate is rejected too, and the
    // highest code point still encodes.
    EXPECT_THROW(append_utf8(marks.begin(), marks.end(), text), utf8::invalid_code_point);
    EXPECT_THROW(to_utf8({0xD800}), utf8::invalid_code_point);
    EXPECT_EQ(to_utf8({0x10FFFF, 'a'}), "\xF4\x8F\xBF\xBF" "a");
}

}  // namespace
}  // namespace Orvanel
