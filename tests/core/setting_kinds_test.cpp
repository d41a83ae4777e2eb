/*
 * Tests each kind of setting through its text parser, its JSON parser and its to_json writer.
 * Table-driven helpers build a fresh setting for each row from a maker and feed it one input. They
 * then check whether the input was accepted, whether the setting counts as set, and what to_json
 * writes, with same_json requiring the JSON kind to match as well as the value. Other tests cover
 * range checks at construction, clamping, parsers that throw, checks done by a fallback, and that
 * rejected JSON leaves an already set value alone.
 */
#include <functional>
#include <memory>

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <utf8.h>

#include "core/bool_property.hpp"
#include "core/char_property.hpp"
#include "core/charset_property.hpp"
#include "core/enum_property.hpp"
#include "core/numeric_property.hpp"
#include "core/quality_setting.hpp"
#include "core/string_property.hpp"
#include "core/stringset_property.hpp"

namespace Orvanel {
namespace {

namespace json = boost::json;

// Builds an unsigned-kind JSON number so that same_json can tell an integer written by to_json
// from a real.
json::value u(std::uint64_t n) { return json::value(n); }
json::value str(const char* s) { return json::value(s); }
json::value arr(std::initializer_list<const char*> items) {
    json::array a;
    for (const char* i : items) a.emplace_back(i);
    return a;
}

// Same JSON kind and same value: an unsigned 3 differs from a real 3.0.
::testing::AssertionResult same_json(const json::value& actual, const json::value& expected) {
    // The kinds are compared first, so a value that compares equal but has another kind still
    // fails. The failure message prints both texts and both kinds.
    if (actual.kind() == expected.kind() && actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << json::serialize(actual) << " (kind " << actual.kind()
                                         << "), expected " << json::serialize(expected) << " (kind "
                                         << expected.kind() << ")";
}

// One input for a text parser: whether it must be accepted, and the JSON that to_json must write
// afterwards, which is the default when the input is rejected.
struct text_row {
    std::string input;
    bool accepted;
    json::value effective;  // as to_json writes it afterwards
};

struct json_row {
    std::string input;  // JSON text
    bool accepted;
    json::value effective;
};

using maker = std::function<std::unique_ptr<abstract_property>()>;

// Every row runs on a fresh setting; a rejected input leaves it unset.
void run_text_rows(const maker& make, const std::vector<text_row>& rows) {
    for (const auto& r : rows) {
        SCOPED_TRACE("text [" + r.input + "]");
        auto s = make();
        // Acceptance and is_set(false) must agree. A row that is rejected therefore proves the
        // parser did not mark the setting set.
        EXPECT_EQ(s->set_from_string(r.input), r.accepted);
        EXPECT_EQ(s->is_set(false), r.accepted);
        EXPECT_TRUE(same_json(s->to_json(), r.effective));
    }
}

// json::parse throws on malformed text, so every row's input must itself be valid JSON; only the
// setting's acceptance is under test.
void run_json_rows(const maker& make, const std::vector<json_row>& rows) {
    for (const auto& r : rows) {
        SCOPED_TRACE("json " + r.input);
        auto s = make();
        EXPECT_EQ(s->set_from_json(json::parse(r.input)), r.accepted);
        EXPECT_EQ(s->is_set(false), r.accepted);
        EXPECT_TRUE(same_json(s->to_json(), r.effective));
    }
}

// Text is read as a leading number: whitespace and a sign may come first, and anything after the
// number is ignored. So "1,5" reads 1 and "2.5x" reads 2.5. Accepted values are clamped to [0.2,
// 5.0]. Text with no number, NaN or a value beyond a double's range is rejected, leaving the
// default 1.0.
TEST(NumericProperty, RealFromText) {
    maker make = [] { return std::make_unique<numeric_property<double>>("rate", 1.0, 0.2, 5.0); };
    run_text_rows(make, {
                            {"2.5", true, 2.5},
                            {"0.1", true, 0.2},  // clamped up
                            {"10", true, 5.0},   // clamped down
                            {"-3", true, 0.2},
                            {"2.5x", true, 2.5},  // the rest of the text is ignored
                            {"1,5", true, 1.0},   // '.' is the decimal point
                            {"  \t3", true, 3.0},
                            {"+4", true, 4.0},
                            {"2e0", true, 2.0},
                            {"x", false, 1.0},
                            {"", false, 1.0},
                            {"1e999", false, 1.0},  // out of range for a double
                            {"nan", false, 1.0},
                        });
}

// Any JSON number kind is accepted, even the largest unsigned 64-bit value, which clamps to 5.0.
// Strings, booleans, null, arrays and objects are rejected.
TEST(NumericProperty, RealFromJson) {
    maker make = [] { return std::make_unique<numeric_property<double>>("rate", 1.0, 0.2, 5.0); };
    run_json_rows(make, {
                            {"3", true, 3.0},
                            {"2.5", true, 2.5},
                            {"18446744073709551615", true, 5.0},
                            {"-7", true, 0.2},
                            {"\"2\"", false, 1.0},
                            {"true", false, 1.0},
                            {"null", false, 1.0},
                            {"[2]", false, 1.0},
                            {"{}", false, 1.0},
                        });
}

// The number stops at the first character that cannot continue it, so "2.9" reads 2 and "7x" reads
// 7. Any minus sign is rejected, even "-0", rather than wrapping to a huge value. 4294967295 fits
// in 32 bits and clamps to 10, while 4294967296 does not fit and is rejected.
TEST(NumericProperty, UnsignedFromText) {
    maker make = [] { return std::make_unique<numeric_property<std::uint32_t>>("size", 3, 1, 10); };
    run_text_rows(make, {
                            {"5", true, u(5)},
                            {"0", true, u(1)},
                            {"11", true, u(10)},
                            {"4294967295", true, u(10)},
                            {"7x", true, u(7)},
                            {"2.9", true, u(2)},
                            {" 8", true, u(8)},
                            {"+2", true, u(2)},
                            {"-1", false, u(3)},  // no wrap-around to the largest number
                            {"-0", false, u(3)},
                            {"4294967296", false, u(3)},
                            {"99999999999999999999", false, u(3)},
                            {"x", false, u(3)},
                            {"", false, u(3)},
                            {"+-1", false, u(3)},
                        });
}

// A JSON real is accepted only when it is whole and fits in 32 bits, so "3.0" and "4294967295.0"
// pass while "3.5" and 1e10 do not. Negative numbers of either kind and unsigned values above the
// 32-bit range are rejected.
TEST(NumericProperty, UnsignedFromJson) {
    maker make = [] { return std::make_unique<numeric_property<std::uint32_t>>("size", 3, 1, 10); };
    run_json_rows(make, {
                            {"5", true, u(5)},
                            {"3.0", true, u(3)},
                            {"0", true, u(1)},
                            {"4294967295", true, u(10)},
                            {"4294967295.0", true, u(10)},
                            {"3.5", false, u(3)},
                            {"-1", false, u(3)},
                            {"-1.0", false, u(3)},
                            {"4294967296", false, u(3)},
                            {"1e10", false, u(3)},
                            {"18446744073709551615", false, u(3)},
                            {"\"5\"", false, u(3)},
                            {"false", false, u(3)},
                            {"null", false, u(3)},
                        });
}

TEST(NumericProperty, RangeIsCheckedAtConstruction) {
    // Each tuple breaks the range in a different way: a default above the maximum, a default below
    // the minimum, and a minimum above the maximum. A range whose bounds are equal and hold the
    // default is allowed.
    for (auto [def, lo, hi] : {std::tuple{6.0, 0.2, 5.0}, std::tuple{0.1, 0.2, 5.0}, std::tuple{1.0, 2.0, 0.5}}) {
        try {
            numeric_property<double> s("rate", def, lo, hi);
            ADD_FAILURE() << "no error for " << def;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid range");
        }
    }
    EXPECT_THROW(numeric_property<std::uint32_t>("size", 0, 1, 10), std::invalid_argument);
    EXPECT_NO_THROW(numeric_property<double>("rate", 5.0, 5.0, 5.0));
}

TEST(NumericProperty, SetValueClampsAndRefusesNotANumber) {
    numeric_property<double> s("rate", 1.0, 0.2, 5.0);
    // 9.0 is clamped to 5.0. NaN is refused and leaves 5.0 in place, and to_json writes the real
    // kind.
    EXPECT_TRUE(s.set_value(9.0));
    EXPECT_EQ(s.get(), 5.0);
    EXPECT_FALSE(s.set_value(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(s.get(), 5.0);
    EXPECT_TRUE(same_json(s.to_json(), 5.0));
    EXPECT_EQ(s.get_minimum(), 0.2);
    EXPECT_EQ(s.get_maximum(), 5.0);
}

TEST(BoolProperty, Words) {
    maker make = [] { return std::make_unique<bool_property>("enabled", false); };
    // Words match regardless of case but must be the whole text: no trimming, so " true" and "true
    // " are rejected. to_json writes the strings "true" and "false", not JSON booleans.
    run_text_rows(make, {
                            {"true", true, str("true")},
                            {"TRUE", true, str("true")},
                            {"Yes", true, str("true")},
                            {"oN", true, str("true")},
                            {"1", true, str("true")},
                            {"0", true, str("false")},
                            {"no", true, str("false")},
                            {"OFF", true, str("false")},
                            {"false", true, str("false")},
                            {" true", false, str("false")},  // not trimmed
                            {"true ", false, str("false")},
                            {"maybe", false, str("false")},
                            {"", false, str("false")},
                            {"\xFF", false, str("false")},
                        });
    // JSON is accepted only as a string holding one of the words; a JSON boolean or number is
    // rejected.
    run_json_rows(make, {
                            {"\"Yes\"", true, str("true")},
                            {"\"off\"", true, str("false")},
                            {"true", false, str("false")},  // a JSON boolean is not a word
                            {"1", false, str("false")},
                            {"[\"yes\"]", false, str("false")},
                        });
}

TEST(QualitySetting, Words) {
    maker make = [] { return std::make_unique<quality_setting>(); };
    // Besides the words, only the numbers 100, 50 and 0 are accepted, naming max, standard and
    // min. to_json writes the short words "max", "standard" and "min".
    run_text_rows(make, {
                            {"Maximum", true, str("max")},
                            {"max", true, str("max")},
                            {"100", true, str("max")},
                            {"std", true, str("standard")},
                            {"DEFAULT", true, str("standard")},
                            {"50", true, str("standard")},
                            {"0", true, str("min")},
                            {"minimum", true, str("min")},
                            {"best", false, str("standard")},
                            {"3", false, str("standard")},
                        });
    run_json_rows(make, {{"\"min\"", true, str("min")}, {"1", false, str("standard")}});
    quality_setting q;
    EXPECT_EQ(q.get_name(), "quality");
    EXPECT_EQ(q.get(), quality_std);
    ASSERT_TRUE(q.set_from_string("MAX"));
    EXPECT_EQ(q.get(), quality_max);
}

enum class colour : std::int32_t { red = 1, green = 2, blue = 3 };

// Word lookup ignores case, and the first value added for a word keeps it, so "RED" stays red.
// to_json writes the first name added for a value, so red is written as "red" even after "Crimson"
// is read. The one exception is that an empty first name is replaced by a later one.
TEST(EnumProperty, TablesFirstWordWinsAndMissingName) {
    c_enum_property<colour> s("colour", colour::red);
    s.add_name("red", colour::red);
    s.add_name("crimson", colour::red);  // a second word for red
    s.add_name("green", colour::green);
    s.add_name("RED", colour::green);  // the word is taken already: keeps red
    s.add_name("", colour::blue);
    s.add_name("blue", colour::blue);  // blue's empty name is replaced

    EXPECT_TRUE(same_json(s.to_json(), str("red")));
    ASSERT_TRUE(s.set_from_string("Crimson"));
    EXPECT_EQ(s.get(), colour::red);
    EXPECT_TRUE(same_json(s.to_json(), str("red")));
    ASSERT_TRUE(s.set_from_string("red"));
    EXPECT_EQ(s.get(), colour::red);
    ASSERT_TRUE(s.set_from_string("blue"));
    EXPECT_TRUE(same_json(s.to_json(), str("blue")));

    // Values are not checked against the tables; a value without a name cannot be written.
    ASSERT_TRUE(s.set_value(static_cast<colour>(7)));
    try {
        s.to_json();
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

TEST(StringProperty, AnyTextAndOnlyJsonStrings) {
    maker make = [] { return std::make_unique<string_property>("name", "anna"); };
    // Any text is taken as it stands, including empty text and surrounding spaces. JSON must be a
    // string, and the default value of the single-argument constructor is empty.
    run_text_rows(make, {{"Mira", true, str("Mira")}, {"", true, str("")}, {" a = b ", true, str(" a = b ")}});
    run_json_rows(make, {
                            {"\"Mira\"", true, str("Mira")},
                            {"\"\"", true, str("")},
                            {"5", false, str("anna")},
                            {"null", false, str("anna")},
                            {"[\"x\"]", false, str("anna")},
                        });
    EXPECT_EQ(string_property("name").get(), "");
}

TEST(CharProperty, OneCodePoint) {
    maker make = [] { return std::make_unique<char_property>("stress_marker", U'+'); };
    // Text must decode to exactly one UTF-8 code point. "a\xFF" is rejected after decoding 'a',
    // because a second code point is present.
    run_text_rows(make, {
                            {"'", true, str("'")},
                            {"\u00E9", true, str("\u00E9")},
                            {"\U0001F600", true, str("\U0001F600")},
                            {"ab", false, str("+")},
                            {"a\xFF", false, str("+")},  // two code points: the second is never decoded
                        });
    run_json_rows(make, {
                            {"\"'\"", true, str("'")},
                            {"\"\"", false, str("+")},
                            {"\"ab\"", false, str("+")},
                            {"43", false, str("+")},
                        });

    char_property s("stress_marker", U'+');
    // These inputs do not return false: the utf8 library's exceptions escape for empty text, an
    // invalid byte and an encoded surrogate. The setting stays unset.
    EXPECT_THROW(s.set_from_string(""), utf8::not_enough_room);
    EXPECT_THROW(s.set_from_string("\xFF"), utf8::invalid_utf8);
    EXPECT_THROW(s.set_from_string("\xED\xA0\x80"), utf8::invalid_code_point);  // an encoded surrogate
    EXPECT_FALSE(s.is_set(false));

    // set_value accepts 0 through 0x10FFFF except the surrogates 0xD800 to 0xDFFF. Each boundary
    // is tested on both sides.
    for (std::uint32_t bad : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) EXPECT_FALSE(s.set_value(bad)) << bad;
    for (std::uint32_t good : {0u, 0xD7FFu, 0xE000u, 0x10FFFFu}) EXPECT_TRUE(s.set_value(good)) << good;

    // A rejected code point is stored when the fall-back's check accepts it.
    struct lenient : char_property {
        // Overrides check_value to accept everything, mapping values above 0x10FFFF to '?'.
        lenient() : char_property("x", U'a') {}
        bool check_value(const std::uint32_t& c, std::uint32_t& out) const override {
            out = c > 0x10FFFF ? U'?' : c;
            return true;
        }
    } fallback;
    char_property t("x", U'b');
    t.set_fallback(&fallback);
    // t's own check rejects 0x110000, but with the fallback set the fallback's check_value accepts
    // it, and the '?' it produces is stored in t.
    ASSERT_TRUE(t.set_value(0x110000));
    EXPECT_EQ(t.get(), U'?');
}

TEST(CharsetProperty, CodePointsOfTheText) {
    maker make = [] { return std::make_unique<charset_property>("punctuation_list", std::set<std::uint32_t>{'#'}); };
    // Text becomes the set of its code points: duplicates are dropped and the order is by code
    // point, so U+0430 sorts before U+044F. to_json writes an array of one-character strings.
    run_text_rows(make, {
                            {"aba", true, arr({"a", "b"})},
                            {"", true, arr({})},
                            {"\u044F\u0430 a", true, arr({" ", "a", "\u0430", "\u044F"})},
                        });
    run_json_rows(make, {
                            {"\"ba\"", true, arr({"a", "b"})},
                            {"[\"a\",\"b\"]", false, arr({"#"})},  // the array to_json writes is not read back
                            {"\"\\u00ff\"", true, arr({"\u00FF"})},
                            {"7", false, arr({"#"})},
                        });
    charset_property s("p");
    // A lead byte with no continuation byte throws utf8::not_enough_room, and the set stays empty
    // and unset.
    EXPECT_THROW(s.set_from_string("a\xC3"), utf8::not_enough_room);
    EXPECT_FALSE(s.is_set(false));
    EXPECT_TRUE(s.get().empty());
}

TEST(StringsetProperty, CommaSeparatedPieces) {
    maker make = [] { return std::make_unique<stringset_property>("extra_utt_types"); };
    // Text is split at commas. Empty pieces are dropped and duplicates merged, pieces are not
    // trimmed, and the order is by bytes, so "B" comes before "a".
    run_text_rows(make, {
                            {"b,a,,a", true, arr({"a", "b"})},
                            {",x, y", true, arr({" y", "x"})},  // pieces are not trimmed
                            {"", true, arr({})},
                            {",,,", true, arr({})},
                            {"B,a", true, arr({"B", "a"})},  // byte order
                        });
    // JSON must be an array whose members are all strings. An array holding a number is rejected
    // whole, and a comma-separated string is not split.
    run_json_rows(make, {
                            {"[\"q\",\"a\",\"q\"]", true, arr({"a", "q"})},
                            {"[]", true, arr({})},
                            {"[\"a\",1]", false, arr({})},
                            {"\"a,b\"", false, arr({})},
                            {"null", false, arr({})},
                        });
    stringset_property s("types");
    // includes matches only a whole piece, and case counts.
    ASSERT_TRUE(s.set_from_string("a,question"));
    EXPECT_TRUE(s.includes("a"));
    EXPECT_TRUE(s.includes("question"));
    EXPECT_FALSE(s.includes("A"));
    EXPECT_FALSE(s.includes("questio"));
}

// A JSON value that a setting rejects never throws and never changes the setting.
TEST(SettingKinds, RejectedJsonLeavesASetSettingUnchanged) {
    numeric_property<double> rate("rate", 1.0, 0.2, 5.0);
    bool_property flag("flag", false);
    char_property marker("marker", U'+');
    ASSERT_TRUE(rate.set_value(2.0));
    ASSERT_TRUE(flag.set_from_string("yes"));
    ASSERT_TRUE(marker.set_from_string("'"));
    // None of the three settings accepts any of these kinds; nullptr builds a JSON null.
    const json::value bad[] = {json::parse("\"xy\""), json::parse("{}"), json::parse("[1]"), nullptr};
    for (const auto& v : bad) {
        // The outer check proves no exception escapes; the inner one proves the value is rejected.
        EXPECT_NO_THROW(EXPECT_FALSE(rate.set_from_json(v)));
        EXPECT_NO_THROW(EXPECT_FALSE(flag.set_from_json(v)));
        EXPECT_NO_THROW(EXPECT_FALSE(marker.set_from_json(v)));
    }
    EXPECT_EQ(rate.get(), 2.0);
    EXPECT_TRUE(flag.get());
    EXPECT_EQ(marker.get(), U'\'');
}

}  // namespace
}  // namespace Orvanel
