/*
 * Exercises the letter-to-sound rules. Each case builds an lts_description, serializes it with
 * write_lts, reads the bytes back through read_lts_rules_from_bytes and applies the result to a
 * word. Each letter's rules form a small tree of questions. A question compares the code point at
 * an offset from the current letter with a value and names the next rule for a match or a miss;
 * the walk ends at leaves that list indices into the phone table. The tests fix what the context
 * shows beyond the word's ends, which malformed files the reader refuses, and that a refused load
 * keeps the rules already held.
 */
#include "core/lts_rules.hpp"

#include "core/exception.hpp"
#include "support/lts_writer.hpp"
#include "support/temp_folder.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

using namespace test;
using namespace std::string_literals;
using phonemes = std::vector<std::string>;

// The one message every refused file must carry, whatever is wrong with it.
const std::string format_error = "Incorrect format of the lts file";

std::vector<std::uint32_t> code_points(const std::u32string& text) { return {text.begin(), text.end()}; }

lts_rules load(const lts_description& d) {
    lts_rules rules;
    read_lts_rules_from_bytes(write_lts(d).bytes(), rules);
    return rules;
}

// Seeds the output with a marker so the checks prove apply appends to what is already there
// instead of clearing it; the marker is dropped before comparing.
phonemes transcribe(const lts_rules& rules, const std::u32string& word) {
    phonemes out = {"before"};
    rules.apply(code_points(word), out);
    out.erase(out.begin());
    return out;
}

// Index 0 ends a leaf (see the row where a leaf ends at its first 0), so phones used by the rules
// start at index 1; index 8 lies past the table.
const std::vector<std::string> phone_table = {"_", "k", "s", "a", "b", "x", "y", "z"};

// "c" is "s" before "e" or "i" and "k" otherwise; "a" is "a"; "e" is silent at
// the end of a word and "x" elsewhere.
const lts_description english_like{1,
                                   phone_table,
                                   {
                                       {U'c',
                                        {lts_question(+1, U'e', 2, 1), lts_question(+1, U'i', 2, 3), lts_leaf({2}),
                                         lts_leaf({1})}},
                                       {U'a', {lts_leaf({3})}},
                                       {U'e', {lts_question(+1, U'#', 1, 2), lts_leaf({}), lts_leaf({5})}},
                                   }};

TEST(LtsRules, TranscribesLetterByLetter) {
    struct row {
        std::string what;
        lts_description rules;
        std::u32string word;
        phonemes expected;
    };
    // Worked case: in "cace" the first c sees "a" next and takes leaf 1 ("k"), the second sees "e"
    // and takes leaf 2 ("s"), and the final e sees the word-end mark and yields nothing. With a
    // window of 2, offset -1 from the first letter shows "#" and offset -2 shows 0, so in "bbb"
    // only the first letter meets 0 at -2.
    const row rows[] = {
        {"context decides", english_like, U"cace", {"k", "a", "s"}},
        {"a second question", english_like, U"ci", {"s"}},
        {"one step past the end shows #", english_like, U"ec", {"x", "k"}},
        {"a letter without rules adds nothing", english_like, U"cxa", {"k", "a"}},
        {"letters compare as they are", english_like, U"Ca", {"a"}},
        {"offset -1 on the first letter shows #",
         {1, phone_table, {{U'b', {lts_question(-1, U'#', 1, 2), lts_leaf({6}), lts_leaf({7})}}}},
         U"bb",
         {"y", "z"}},
        {"offset -2 on the first letter shows 0 with a window of 2",
         {2, phone_table, {{U'b', {lts_question(-2, 0, 1, 2), lts_leaf({6}), lts_leaf({7})}}}},
         U"bbb",
         {"y", "z", "z"}},
        {"offset +2 on the last letter shows 0 with a window of 2",
         {2, phone_table, {{U'b', {lts_question(+2, 0, 1, 2), lts_leaf({6}), lts_leaf({7})}}}},
         U"bbb",
         {"z", "z", "y"}},
        {"a leaf ends at its first 0", {1, phone_table, {{U'b', {lts_leaf({5, 0, 7, 0})}}}}, U"b", {"x"}},
        {"a leaf of four phones", {1, phone_table, {{U'b', {lts_leaf({1, 2, 3, 4})}}}}, U"b", {"k", "s", "a", "b"}},
        {"code points beyond one byte",
         {1, phone_table, {{U'\u0436', {lts_question(-1, U'\u0430', 1, 2), lts_leaf({7}), lts_leaf({6})}}}},
         U"\u0430\u0436\u0436",
         {"z", "y"}},
        {"an empty entry before the letter's rules", {1, phone_table, {{U'b', {}}, {U'b', {lts_leaf({4})}}}}, U"b",
         {"b"}},
        {"rules no walk reaches are not followed",
         {1, phone_table, {{U'b', {lts_leaf({4}), lts_question(1, U'x', 2, 2), lts_question(1, U'x', 1, 1)}}}},
         U"b",
         {"b"}},
        {"an empty word", english_like, U"", {}},
    };
    // A repeated letter is loaded when its earlier entry is empty, and the later entry's rules are
    // used. Rules that no walk from the first rule reaches may even point at themselves and still
    // load, though the malformed-file test refuses an out-of-range index in such a rule.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(transcribe(load(r.rules), r.word), r.expected);
    }
}

// The reader refuses a window of 0; rules given one otherwise cannot be
// applied, since the context would need a negative number of zeros.
TEST(LtsRules, AWindowOfZeroRaisesTheLengthError) {
    // Loading first and only then zeroing the window reaches apply with a value the reader itself
    // refuses.
    lts_rules rules = load(english_like);
    rules.window = 0;
    for (const std::u32string& word : {U"cace"s, U""s}) {
        phonemes out = {"before"};
        // Both the empty and a non-empty word throw, and the untouched marker shows nothing was
        // appended before the throw.
        EXPECT_THROW(rules.apply(code_points(word), out), std::length_error);
        EXPECT_EQ(out, phonemes{"before"});
    }
}

// The byte_writer rows claim 60000 rules or 200 letters while supplying only a few bytes, so the
// reader has to notice the shortfall instead of trusting the counts. Loops reached from the first
// rule are refused, whether a rule points at itself or, as in the last row, rule 1 leads to rule 2
// and rule 2 back to rule 1.
TEST(LtsRules, RefusesMalformedFiles) {
    auto with = [](std::uint8_t window, std::vector<lts_letter_description> letters) {
        return write_lts({window, phone_table, std::move(letters)}).bytes();
    };
    struct row {
        std::string what;
        std::string bytes;
    };
    const row rows[] = {
        {"empty file", ""},
        {"a window of 0", with(0, {{U'a', {lts_leaf({1})}}})},
        {"cut in the phone table", write_lts({1, phone_table, {}}).truncate(3).bytes()},
        {"no letter count", write_lts({1, phone_table, {}}).truncate(1).bytes()},
        {"cut inside a question", with(1, {{U'a', {lts_question(1, U'b', 1, 1), lts_leaf({1})}}}).substr(0, 30)},
        {"cut inside a leaf", write_lts({1, phone_table, {{U'a', {lts_leaf({1})}}}}).truncate(2).bytes()},
        {"more rules than bytes", byte_writer().u8(1).u8(0).u8(1).u32(U'a').u16(60000).raw("\0\0\0\0\0"s).bytes()},
        {"more letters than bytes", byte_writer().u8(1).u8(0).u8(200).u32(U'a').u16(0).bytes()},
        {"a repeated letter with rules", with(1, {{U'a', {lts_leaf({1})}}, {U'a', {lts_leaf({2})}}})},
        {"an offset beyond the window", with(1, {{U'a', {lts_question(2, U'b', 1, 1), lts_leaf({1})}}})},
        {"an offset before the window", with(2, {{U'a', {lts_question(-3, U'b', 1, 1), lts_leaf({1})}}})},
        {"a next rule out of range", with(1, {{U'a', {lts_question(1, U'b', 1, 2), lts_leaf({1})}}})},
        {"a next rule out of range where no walk goes",
         with(1, {{U'a', {lts_leaf({1}), lts_question(1, U'b', 0, 9)}}})},
        {"a phone index out of range", with(1, {{U'a', {lts_leaf({1, 8})}}})},
        {"a rule that leads to itself", with(1, {{U'a', {lts_question(1, U'b', 0, 1), lts_leaf({1})}}})},
        {"a loop further on",
         with(1, {{U'a', {lts_question(1, U'b', 1, 2), lts_question(-1, U'c', 2, 3), lts_question(1, U'd', 1, 3),
                          lts_leaf({1})}}})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row starts from working rules so that the check after the catch can tell whether a
        // failed read disturbed them.
        lts_rules rules = load(english_like);
        try {
            read_lts_rules_from_bytes(r.bytes, rules);
            // Reaching this line means the reader returned normally for a malformed file.
            ADD_FAILURE() << "accepted";
        } catch (const file_format_error& e) {
            EXPECT_EQ(e.what(), format_error);
        }
        // A failed load leaves the rules it was given as they were.
        EXPECT_EQ(transcribe(rules, U"ce"), (phonemes{"s"}));
    }
}

// Every proper prefix of a valid file, from zero bytes up to one short of the whole, must be
// refused; bytes after a complete file, by contrast, are ignored and the full rules load.
TEST(LtsRules, EveryCutOfAFileIsRefused) {
    const std::string whole = write_lts(english_like).bytes();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        lts_rules rules;
        EXPECT_THROW(read_lts_rules_from_bytes(whole.substr(0, length), rules), file_format_error);
    }
    lts_rules rules;
    read_lts_rules_from_bytes(whole + "trailing", rules);
    EXPECT_EQ(rules.window, 1);
    EXPECT_EQ(rules.phones, phone_table);
    // Three entries, one each for c, a and e.
    EXPECT_EQ(rules.rules.size(), 3u);
}

TEST(LtsRules, LoadsFromAFile) {
    temp_folder folder;
    lts_rules rules;
    read_lts_rules(folder.write("en.lts", write_lts(english_like).bytes()), rules);
    // In "ace" the e is last, so it sees the word-end mark and is silent, leaving "a" then "s".
    EXPECT_EQ(transcribe(rules, U"ace"), (phonemes{"a", "s"}));
    try {
        read_lts_rules(folder / "missing.lts", rules);
        ADD_FAILURE() << "loaded";
    } catch (const io::open_error& e) {
        // The open error names the full path that failed.
        EXPECT_EQ(e.what(), "Unable to open " + (folder / "missing.lts"));
    }
}

}  // namespace
}  // namespace Orvanel
