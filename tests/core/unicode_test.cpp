/*
 * Checks the Unicode helpers from core/unicode.hpp against fixed expected values. It covers the
 * sorted code point table and its lookups, case-insensitive ordering and equality, UTF-8
 * splitting, trimming, tokenizing and code point iteration, and the plain prefix, suffix and
 * number helpers. Malformed UTF-8 must raise the utf8 library's exception types. Each test builds
 * its own inputs and shares no state with the others.
 */
#include "core/unicode.hpp"

#include <gtest/gtest.h>
#include <utf8.h>

namespace Orvanel {
namespace {

std::uint32_t gc(const char* two) { return std::uint32_t(two[0]) | (std::uint32_t(two[1]) << 8); }

TEST(CodePointMap, SizeOrderAndEnds) {
    // ASSERT stops the test here, so the loop below never runs over a table of unexpected size;
    // strict ordering also rules out duplicate code points.
    ASSERT_EQ(code_point_map_size, 23697u);
    EXPECT_EQ(code_point_map[0].code_point, 0u);
    EXPECT_EQ(code_point_map[code_point_map_size - 1].code_point, 0x10FFFDu);
    for (std::size_t i = 1; i < code_point_map_size; ++i)
        ASSERT_LT(code_point_map[i - 1].code_point, code_point_map[i].code_point) << i;
}

TEST(CodePointMap, TellingRows) {
    struct row {
        std::uint32_t cp;
        const char* category;
        std::uint32_t upper, lower, bits;
    };
    // Each row gives the expected category, simple upper and lower mappings, and the properties
    // value compared as a whole; a caseless character maps to itself both ways, as U+0009 does.
    const row rows[] = {
        {0x0009, "Cc", 0x0009, 0x0009, 0x01}, {0x000D, "Cc", 0x000D, 0x000D, 0x01},
        {0x0085, "Cc", 0x0085, 0x0085, 0x01}, {0x0020, "Zs", 0x0020, 0x0020, 0x01},
        {0x0021, "Po", 0x0021, 0x0021, 0xC0}, {0x003F, "Po", 0x003F, 0x003F, 0xC0},
        {0x0041, "Lu", 0x0041, 0x0061, 0x30}, {0x0061, "Ll", 0x0041, 0x0061, 0x28},
        {0x0130, "Lu", 0x0130, 0x0069, 0x30}, {0x0131, "Ll", 0x0049, 0x0131, 0x28},
        {0x01C5, "Lt", 0x01C4, 0x01C6, 0x20}, {0x0345, "Mn", 0x0399, 0x0345, 0x28},
        {0x03C2, "Ll", 0x03A3, 0x03C2, 0x28}, {0x180E, "Zs", 0x180E, 0x180E, 0x01},
        {0x1E9E, "Lu", 0x1E9E, 0x00DF, 0x30}, {0x2160, "Nl", 0x2160, 0x2170, 0x30},
        // Georgian and Cherokee letters were caseless in this version.
        {0x10A0, "Lu", 0x10A0, 0x2D00, 0x30}, {0x10D0, "Lo", 0x10D0, 0x10D0, 0x20},
        {0x10E5, "Lo", 0x10E5, 0x10E5, 0x20}, {0x10FA, "Lo", 0x10FA, 0x10FA, 0x20},
        {0x13A0, "Lo", 0x13A0, 0x13A0, 0x20}, {0x13C5, "Lo", 0x13C5, 0x13C5, 0x20},
        {0x13F4, "Lo", 0x13F4, 0x13F4, 0x20},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.cp);
        const auto* rec = find_code_point(r.cp);
        // ASSERT ends this test before a null record would be dereferenced.
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->category, gc(r.category));
        EXPECT_EQ(rec->upper, r.upper);
        EXPECT_EQ(rec->lower, r.lower);
        EXPECT_EQ(rec->properties, r.bits);
    }
    // Ranges keep only their first and last records; later characters are absent.
    EXPECT_NE(find_code_point(0x4E00), nullptr);
    EXPECT_EQ(find_code_point(0x4E01), nullptr);
    EXPECT_EQ(find_code_point(0x0378), nullptr);
    EXPECT_EQ(find_code_point(0x1C90), nullptr);   // added after the table's version
    EXPECT_EQ(to_upper_code_point(0x10D0), 0x10D0u);  // its later upper case is left out
    EXPECT_EQ(to_upper_code_point(0x4E01), 0x4E01u);
    EXPECT_EQ(to_upper_code_point(U'ä'), U'Ä');
}

TEST(UnicodeIless, Ordering) {
    struct row {
        std::string a, b;
        bool less;
    };
    // Case is ignored, so "a" sorts before "B" although a byte comparison would not. A proper
    // prefix sorts first, and equal strings are not less in either order. U+0130 and "i" are equal
    // because the table lowers U+0130 to U+0069.
    const row rows[] = {
        {"Voice", "VOICE", false}, {"VOICE", "Voice", false}, {"abc", "abcd", true},
        {"abcd", "abc", false},    {"", "a", true},            {"", "", false},
        {"a", "B", true},          {"B", "a", false},
        {"\u00DF", "SS", false},   {"SS", "\u00DF", true},  // simple mappings only
        {"\u0130", "i", false},    {"i", "\u0130", false},  // equivalent
        {"\u03C2", "\u03A3", true}, {"\u03A3", "\u03C2", false},
        {"\u4E01", "\u4E02", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.a + " < " + r.b);
        EXPECT_EQ(unicode_iless(r.a, r.b), r.less);
    }
    EXPECT_TRUE(unicode_iequal("\u0130", "i"));
    EXPECT_FALSE(unicode_iequal("\u00DF", "SS"));
}

TEST(UnicodeIless, MalformedUtf8OnlyWhereReached) {
    // Either argument throws once decoding reaches the bad byte.
    EXPECT_THROW(unicode_iless("a\xFF", "ab"), utf8::invalid_utf8);
    EXPECT_THROW(unicode_iless("ab", "a\xFF"), utf8::invalid_utf8);
    // The comparison stops at the first difference or at the end of the shorter string, so bytes
    // beyond that point are never decoded.
    EXPECT_TRUE(unicode_iless("a", "a\xFF"));  // a runs out before the bad byte
    EXPECT_FALSE(unicode_iless("b\xFF", "a\xFF"));  // the difference comes first
    EXPECT_FALSE(unicode_iless("ab\xFF", "a"));     // b runs out first
}

TEST(Utf8Decoding, ErrorKinds) {
    struct row {
        std::string text;
        int kind;  // 0 not_enough_room, 1 invalid_utf8, 2 invalid_code_point
    };
    const row rows[] = {
        {"\xC3", 0},             {"\xE2\x82", 0},         {"\xFF", 1},  {"\x80", 1},
        {"\xC3\x41", 1},         {"\xC0\xAF", 1},         // overlong
        {"\xED\xA0\x80", 2},     // surrogate
        {"\xF4\x90\x80\x80", 2}, // above U+10FFFF
    };
    for (const auto& r : rows) {
        // Alone and after code points that decode: the list is left as it was.
        for (const std::string& text : {r.text, "a\u0436" + r.text}) {
            // The list starts with "x", so a throw must neither clear it nor leave code points
            // that were decoded before the bad sequence.
            std::vector<std::string> out{"x"};
            auto run = [&] { split_into_code_points(text, out); };
            switch (r.kind) {
                case 0: EXPECT_THROW(run(), utf8::not_enough_room) << text; break;
                case 1: EXPECT_THROW(run(), utf8::invalid_utf8) << text; break;
                default: EXPECT_THROW(run(), utf8::invalid_code_point) << text; break;
            }
            // Holds for all three error kinds, with and without valid text before the bad bytes.
            EXPECT_EQ(out, std::vector<std::string>{"x"}) << text;
        }
    }
}

TEST(TrimUnicodeSpace, Cases) {
    // Leading and trailing space is judged per code point, so multi-byte spaces such as U+3000 and
    // U+00A0 are removed along with ASCII ones.
    EXPECT_EQ(trim_unicode_space(" \u3000text\u00A0\n"), "text");
    EXPECT_EQ(trim_unicode_space("\u180E"), "");
    // Only the ends are trimmed; inner spaces stay.
    EXPECT_EQ(trim_unicode_space("a b"), "a b");
    EXPECT_EQ(trim_unicode_space(""), "");
    EXPECT_EQ(trim_unicode_space("  \t "), "");
    EXPECT_EQ(trim_unicode_space("\u00E9 "), "\u00E9");
    // Malformed input throws instead of being trimmed as bytes.
    EXPECT_THROW(trim_unicode_space("\x80\x80"), utf8::invalid_utf8);
}

TEST(Utf8Tokenizer, Tokens) {
    struct row {
        std::string text;
        std::uint32_t sep;
        std::vector<std::string> tokens;
    };
    // Empty tokens between, before or after separators are skipped, so a string of only separators
    // yields nothing. The separator is a code point and may be multi-byte, as U+2014 is.
    const row rows[] = {
        {",,a,,b,", ',', {"a", "b"}},
        {"", ',', {}},
        {",,,", ',', {}},
        {"abc", ',', {"abc"}},
        {"voices.Anna.rate", '.', {"voices", "Anna", "rate"}},
        {"\u00E4+\u0436+", '+', {"\u00E4", "\u0436"}},
        {"a\u2014b", 0x2014, {"a", "b"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        std::vector<std::string> got;
        utf8_tokenizer tok(r.text, r.sep);
        // The tokenizer's iterator is moved with advance(), not ++.
        for (auto it = tok.begin(); it != tok.end(); it.advance()) got.push_back(*it);
        EXPECT_EQ(got, r.tokens);
    }
}

TEST(TextHelpers, PrefixSuffixSingleSplitNumber) {
    EXPECT_TRUE(starts_with("voices.x", "voices."));
    // An empty prefix always matches; a prefix longer than the text never does.
    EXPECT_TRUE(starts_with("x", ""));
    EXPECT_FALSE(starts_with("vo", "voices."));
    EXPECT_TRUE(ends_with("a.info", ".info"));
    EXPECT_FALSE(ends_with("info", ".info"));
    EXPECT_TRUE(ends_with("", ""));

    EXPECT_TRUE(is_single_code_point("\u00E9"));
    // Counts code points, not bytes or visible characters: "e" followed by a combining accent is
    // two.
    EXPECT_FALSE(is_single_code_point("e\u0301"));
    EXPECT_FALSE(is_single_code_point(""));
    EXPECT_TRUE(is_single_code_point("\U0001F600"));

    std::vector<std::string> out{"x"};
    // Code points are appended after what the list already holds; a four-byte code point stays one
    // element.
    split_into_code_points("a\u0436\U0001F600", out);
    EXPECT_EQ(out, (std::vector<std::string>{"x", "a", "\u0436", "\U0001F600"}));

    // The largest 32-bit unsigned value converts without loss.
    EXPECT_EQ(uint_to_string(4294967295u), "4294967295");
    EXPECT_EQ(uint_to_string(0), "0");
}

TEST(Utf8StringIterator, WalksCodePoints) {
    const std::string s = "a\u0436\U0001F600";
    // The iterators yield decoded code points, so a vector can be built directly from the range.
    std::vector<std::uint32_t> cps(utf8_string_begin(s), utf8_string_end(s));
    EXPECT_EQ(cps, (std::vector<std::uint32_t>{'a', 0x436, 0x1F600}));
    const std::string empty;
    // On an empty string begin equals end, so a loop over it runs zero times.
    EXPECT_TRUE(utf8_string_begin(empty) == utf8_string_end(empty));
}

}  // namespace
}  // namespace Orvanel
