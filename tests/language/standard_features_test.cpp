/*
 * Tests the standard feature functions a language registers: which names its table holds, how a
 * same-named registration replaces another, and the values and errors they give on a fixed
 * utterance. The speech fixture builds one utterance from the builder's compact text and sets
 * accent, stress, part-of-speech, prosody and flag features. The table-driven tests then evaluate
 * features on items picked by kind and index. Other tests show that lookup errors turn into a
 * given default while phonetic errors pass through, how the vowel is found without phoneme
 * features, and where the word stress pattern comes from.
 */
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/utterance.hpp"
#include "language/language.hpp"
#include "support/language_files.hpp"
#include "support/phoneme_xml.hpp"
#include "support/temp_folder.hpp"
#include "support/utterance_builder.hpp"
#include "test_language.hpp"

namespace Orvanel {
namespace {

using test::base_language_files;
using test::language_file_set;
using test::nth;
using test::temp_folder;
using test::test_language;
using test::test_language_info;
using loaded = test::loaded_language;

// The names expected in every feature table, whatever the phonemes and flags. The first test adds
// the per-phoneme and per-flag names to this set, and the replacement test expects the base files
// to give this count plus two.
const std::vector<std::string> fixed_names = {
    "pos_in_syl",       "pos_in_syl_bw",     "syl_numphones",  "pos_in_word",   "syl_pos_type",
    "pos_in_word_bw",   "seg_pos_in_word",   "seg_pos_in_word_bw", "word_numsyls", "syl_in",
    "syl_out",          "ssyl_in",           "ssyl_out",       "asyl_in",       "asyl_out",
    "syl_vowel",        "pos_in_phrase",     "words_out",      "content_words_in", "content_words_out",
    "phrase_numsyls",   "phrase_numwords",   "syl_break",      "word_break",    "word_stress_pattern",
    "phrases_in",       "phrases_out",       "syl_codasize",   "syl_onsetsize", "utt_type",
    "syl_stressed_prosody_tag"};

// Besides collecting the keys, checks that each key equals the name its function reports. Because
// a std::set is returned, comparison ignores order.
std::set<std::string> table_names(const language& lang) {
    std::set<std::string> names;
    for (const auto& [name, function] : lang.get_feature_functions()) {
        EXPECT_EQ(name, function->get_name());
        names.insert(name);
    }
    return names;
}

TEST(StandardFeatures, RegistersThePhonemeFunctionsTheFixedOnesAndOnePerFlag) {
    struct row {
        const char* what;
        std::vector<test::xml_attributes> phonemes;
        std::string conf;
        std::vector<std::string> extra;  // beyond the fixed names
    };
    // Each phoneme attribute other than name gives both a ph_ function and a syl_vowel_ one; each
    // flag in ph.flags gives only a syl_vowel_ph_flag_ one. In the last row the attribute
    // ph_flag_acc gives ph_ph_flag_acc, and its syl_vowel_ name is the flag's own, so the set
    // holds it once.
    const std::vector<row> rows = {
        {"two phoneme features",
         {{{"name", "a"}, {"vc", "+"}}, {{"name", "b"}, {"vrnd", "-"}}},
         "",
         {"ph_vc", "ph_vrnd", "syl_vowel_vc", "syl_vowel_vrnd"}},
        {"no phoneme features and no flags", {{{"name", "a"}}}, "", {}},
        {"two flags", {{{"name", "a"}}}, "ph.flags = long,acc\n", {"syl_vowel_ph_flag_acc", "syl_vowel_ph_flag_long"}},
        {"a phoneme feature named like a flag", {{{"name", "a"}, {"ph_flag_acc", "1"}}}, "ph.flags = acc\n",
         {"ph_ph_flag_acc", "syl_vowel_ph_flag_acc"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh file set and loaded language per row, so registrations from one row cannot show
        // up in the next.
        language_file_set files = base_language_files();
        files["phonemes.xml"] = test::phoneme_xml(r.phonemes);
        files["language.conf"] = r.conf;
        loaded l(files);
        std::set<std::string> expected(fixed_names.begin(), fixed_names.end());
        expected.insert(r.extra.begin(), r.extra.end());
        EXPECT_EQ(table_names(*l.lang), expected);
    }
}

// Where a phoneme feature and a flag give the same name, the flag's function
// stays: it asks the vowel for "ph_flag_<G>" instead of the phoneme set.
TEST(StandardFeatures, TheFlagFunctionReplacesAPhonemeFunctionOfTheSameName) {
    language_file_set files = base_language_files();
    files["phonemes.xml"] = test::phoneme_xml({{{"name", "a"}, {"vc", "+"}, {"ph_flag_acc", "7"}}});
    files["language.conf"] = "ph.flags = acc\n";
    loaded l(files);
    auto utt = test::make_speech_utterance("a:a", l.lang);
    item& vowel = nth(utt->get_relation("Segment"), 0);
    const item& syllable = nth(utt->get_relation("Syllable"), 0);
    // The phoneme set gives a the value 7 for ph_flag_acc, yet the flag function fails until the
    // vowel item has that feature of its own. The phoneme's value stays reachable only through
    // ph_ph_flag_acc.
    EXPECT_THROW(syllable.eval("syl_vowel_ph_flag_acc"), feature_function_not_found);
    vowel.set("ph_flag_acc", "1");
    EXPECT_EQ(syllable.eval("syl_vowel_ph_flag_acc").as<std::string>(), "1");
    EXPECT_EQ(vowel.eval("ph_ph_flag_acc").as<std::string>(), "7");
}

class constant_function : public feature_function {
public:
    explicit constant_function(const std::string& name) : feature_function(name) {}
    value eval(const item&) const override { return value("constant"); }
};

TEST(StandardFeatures, ALaterRegistrationReplacesTheEarlierOne) {
    loaded l(base_language_files());
    // A weak_ptr keeps nothing alive, so its expiry after the second registration shows the
    // standard function has no owner left once the table holds the replacement.
    std::weak_ptr<const feature_function> standard = l.lang->get_feature_functions().at("pos_in_syl");
    EXPECT_FALSE(standard.expired());
    l.lang->register_feature_function(std::make_shared<constant_function>("pos_in_syl"));
    EXPECT_TRUE(standard.expired());
    auto utt = test::make_speech_utterance("a:a", l.lang);
    // The constant answer on a segment shows that evaluation goes through the replaced entry.
    EXPECT_EQ(nth(utt->get_relation("Segment"), 0).eval("pos_in_syl").as<std::string>(), "constant");
    // Replacing under the same name leaves the table size unchanged.
    EXPECT_EQ(l.lang->get_feature_functions().size(), fixed_names.size() + 2);
}

// Streams the value, so rows can compare numbers and strings alike as text.
std::string text_of(const value& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// One phrase "w0 w1" and one "w2": w0 has three syllables (a b | c | c a'), w1
// one (c), w2 one (b a'); a pause follows. Syllables S0..S4, segments g0..g7.
struct speech {
    // All five syllables get accented, with only S2 set to "1". S1 gets stress "2", w1 is the only
    // function word, and only w0 has a prosody tag. Only g4, the a' of S2, carries ph_flag_acc.
    // The default conf declares the single flag acc.
    explicit speech(const std::string& conf = "ph.flags = acc\n") : l(files(conf)) {
        utt = test::make_speech_utterance("w0:a.b-c-c.a' w1:c | w2:b.a' pau", l.lang);
        for (std::size_t n = 0; n < 5; ++n) syllable(n).set("accented", n == 2 ? "1" : "0");
        syllable(1).set("stress", "2");
        word(0).set("gpos", "content");
        word(1).set("gpos", "function");
        word(2).set("gpos", "content");
        word(0).set("prosody_tag", "loud");
        segment(4).set("ph_flag_acc", "1");
    }
    static language_file_set files(const std::string& conf) {
        language_file_set f = base_language_files();
        f["language.conf"] = conf;
        return f;
    }
    item& syllable(std::size_t n) { return nth(utt->get_relation("Syllable"), n); }
    item& segment(std::size_t n) { return nth(utt->get_relation("Segment"), n); }
    item& word(std::size_t n) { return nth(utt->get_relation("Word"), n); }
    item& phrase(std::size_t n) { return nth(utt->get_relation("Phrase"), n); }
    // 'g' a segment, 's' a syllable, 'w' a word, 'p' a phrase.
    item& at(char kind, std::size_t n) {
        // Any letter other than g, s or w picks a phrase.
        return kind == 'g' ? segment(n) : kind == 's' ? syllable(n) : kind == 'w' ? word(n) : phrase(n);
    }

    loaded l;
    std::unique_ptr<utterance> utt;
};

TEST(StandardFeatures, AnswerPositionsCountsAndBreaks) {
    struct row {
        char kind;  // 'g' segment, 's' syllable, 'w' word, 'p' phrase
        std::size_t n;
        const char* feature;
        const char* expected;
    };
    // Worked cases: g0 and g1 make up S0, so g0 is 0 counted forward and 1 counted backward, and
    // g4 is the fifth segment of w0, giving 4. S3 is w1's only syllable with S0 to S2 before it in
    // its phrase, so syl_in is 3, while S4 stands alone in the second phrase. Breaks grow with the
    // boundary: S2 ends a word (1), S3 ends a phrase (3), and S4 ends the utterance (4). S0 gives
    // "0" for syl_stressed_prosody_tag although it lies in w0.
    const std::vector<row> rows = {
        {'g', 0, "pos_in_syl", "0"},        {'g', 1, "pos_in_syl", "1"},
        {'g', 0, "pos_in_syl_bw", "1"},     {'g', 1, "pos_in_syl_bw", "0"},
        {'g', 4, "seg_pos_in_word", "4"},   {'g', 0, "seg_pos_in_word_bw", "4"},
        {'g', 0, "ph_vc", "+"},             {'g', 1, "ph_vc", "-"},
        {'g', 8, "ph_vc", "-"},             // the pause is looked up like any other segment
        {'s', 0, "syl_numphones", "2"},     {'s', 1, "syl_numphones", "1"},
        {'s', 2, "pos_in_word", "2"},       {'s', 0, "pos_in_word_bw", "2"},
        {'s', 3, "pos_in_word", "0"},       {'s', 3, "pos_in_word_bw", "0"},
        {'s', 0, "syl_pos_type", "initial"}, {'s', 1, "syl_pos_type", "mid"},
        {'s', 2, "syl_pos_type", "final"},  {'s', 3, "syl_pos_type", "single"},
        {'s', 0, "syl_onsetsize", "0"},     {'s', 2, "syl_onsetsize", "1"},  {'s', 1, "syl_onsetsize", "1"},
        {'s', 0, "syl_codasize", "1"},      {'s', 2, "syl_codasize", "0"},   {'s', 1, "syl_codasize", "1"},
        {'s', 0, "syl_in", "0"},            {'s', 3, "syl_in", "3"},         {'s', 4, "syl_in", "0"},
        {'s', 0, "syl_out", "3"},           {'s', 3, "syl_out", "0"},        {'s', 4, "syl_out", "0"},
        {'s', 2, "ssyl_in", "0"},           {'s', 3, "ssyl_in", "1"},        // S1's stress "2" does not count
        {'s', 0, "ssyl_out", "1"},          {'s', 2, "ssyl_out", "0"},       {'s', 4, "ssyl_out", "0"},
        {'s', 2, "asyl_in", "0"},           {'s', 3, "asyl_in", "1"},
        {'s', 0, "asyl_out", "1"},          {'s', 2, "asyl_out", "0"},
        {'s', 0, "syl_vowel", "a"},         {'s', 1, "syl_vowel", "0"},      {'s', 4, "syl_vowel", "a"},
        {'s', 0, "syl_vowel_vc", "+"},      {'s', 1, "syl_vowel_vc", "0"},
        {'s', 2, "syl_vowel_ph_flag_acc", "1"}, {'s', 1, "syl_vowel_ph_flag_acc", "0"},
        {'s', 0, "syl_break", "0"},         {'s', 2, "syl_break", "1"},
        {'s', 3, "syl_break", "3"},         {'s', 4, "syl_break", "4"},
        {'s', 2, "syl_stressed_prosody_tag", "loud"}, {'s', 1, "syl_stressed_prosody_tag", "loud"},
        {'s', 0, "syl_stressed_prosody_tag", "0"},    {'s', 4, "syl_stressed_prosody_tag", "0"},
        {'w', 0, "word_numsyls", "3"},      {'w', 1, "word_numsyls", "1"},
        {'w', 0, "pos_in_phrase", "0"},     {'w', 1, "pos_in_phrase", "1"},  {'w', 2, "pos_in_phrase", "0"},
        {'w', 0, "words_out", "1"},         {'w', 1, "words_out", "0"},
        {'w', 0, "content_words_in", "0"},  {'w', 1, "content_words_in", "1"},
        {'w', 0, "content_words_out", "0"}, {'w', 2, "content_words_out", "0"},
        {'w', 0, "word_break", "1"},        {'w', 1, "word_break", "3"},     {'w', 2, "word_break", "4"},
        {'p', 0, "phrase_numwords", "2"},   {'p', 1, "phrase_numwords", "1"},
        {'p', 0, "phrase_numsyls", "4"},    {'p', 1, "phrase_numsyls", "1"},
        {'p', 0, "phrases_in", "0"},        {'p', 1, "phrases_in", "1"},
        {'p', 0, "phrases_out", "1"},       {'p', 1, "phrases_out", "0"},
        {'w', 1, "utt_type", "s"},
        // The paths the label features take from a segment.
        {'g', 0, "R:SylStructure.parent.syl_codasize", "1"},
        {'g', 0, "R:SylStructure.parent.parent.word_numsyls", "3"},
        {'g', 5, "R:SylStructure.parent.parent.R:Phrase.parent.phrase_numwords", "2"},
    };
    // One fixture serves every row, so no row may change the utterance.
    speech s;
    for (const auto& r : rows) {
        item& target = s.at(r.kind, r.n);
        const value v = target.eval(r.feature);
        EXPECT_EQ(text_of(v), r.expected) << r.kind << r.n << " " << r.feature;
        // A row counts as numeric unless its feature name contains type, vowel or tag, or is
        // ph_vc. Those rows answer strings, and every other row must answer an unsigned int,
        // including the R: paths.
        const bool counted = std::string(r.feature).find("type") == std::string::npos &&
                             std::string(r.feature).find("vowel") == std::string::npos &&
                             std::string(r.feature).find("tag") == std::string::npos &&
                             std::string(r.feature) != "ph_vc";
        EXPECT_EQ(v.is<unsigned int>(), counted) << r.feature;
    }
}

TEST(StandardFeatures, FailWhereTheWalkLeadsNowhere) {
    struct row {
        char kind;
        std::size_t n;
        const char* feature;
        const char* message;
    };
    const std::vector<row> rows = {
        {'g', 8, "pos_in_syl", "Item not found"},  // the pause belongs to no syllable
        {'g', 8, "pos_in_syl_bw", "Item not found"},
        {'g', 8, "seg_pos_in_word", "Item not found"},
        {'s', 0, "syl_vowel_ph_flag_acc", "Feature function not found: ph_flag_acc"},
        {'p', 2, "phrase_numsyls", "Item not found"},  // a phrase without words
        {'w', 0, "word_stress_pattern", "Item not found"},  // the word has no token
    };
    speech s;
    // Appends a third phrase with no words. Its word count is 0 while its syllable count fails,
    // and the second phrase now has one phrase after it.
    s.utt->get_relation("Phrase").append().set("name", "phrase");
    EXPECT_EQ(text_of(s.phrase(2).eval("phrase_numwords")), "0");
    EXPECT_EQ(text_of(s.phrase(1).eval("phrases_out")), "1");
    for (const auto& r : rows) {
        item& target = s.at(r.kind, r.n);
        try {
            target.eval(r.feature);
            ADD_FAILURE() << r.feature << ": no error";
        } catch (const lookup_error& e) {
            EXPECT_STREQ(e.what(), r.message) << r.feature;
        }
        // With a default, the lookup errors become the default.
        EXPECT_EQ(text_of(target.eval(r.feature, value("none"))), "none") << r.feature;
    }
}

// Unlike lookup errors, an unknown phoneme name or a name that is not a string raises even when a
// default is given: invalid_argument and bad_cast pass through eval.
TEST(StandardFeatures, PhoneticFunctionsRaiseTheirErrorsThroughADefault) {
    speech s;
    s.segment(0).set("name", "zz");
    try {
        s.segment(0).eval("ph_vc", value("none"));
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown phoneme: zz");
    }
    // The syllable-level phoneme function also passes the error through rather than giving the
    // default.
    EXPECT_THROW(s.syllable(0).eval("syl_vowel_vc", value("none")), std::invalid_argument);
    s.segment(1).set("name", 5u);
    EXPECT_THROW(s.segment(1).eval("ph_vc", value("none")), std::bad_cast);
}

TEST(StandardFeatures, WithoutPhonemeFeaturesTheVowelComesFromOwnFeaturesOnly) {
    language_file_set files = base_language_files();
    files["phonemes.xml"] = test::phoneme_xml({{{"name", "a"}}, {{"name", "b"}}});
    loaded l(files);
    auto utt = test::make_speech_utterance("ab:b.a", l.lang);
    const item& syllable = nth(utt->get_relation("Syllable"), 0);
    try {
        // Without phoneme features no ph_vc function is registered, so finding the onset fails
        // until the segments carry ph_vc themselves. With b as "-" and a as "+", the onset is 1
        // and the vowel is a.
        syllable.eval("syl_onsetsize");
        FAIL() << "no error";
    } catch (const feature_function_not_found& e) {
        EXPECT_STREQ(e.what(), "Feature function not found: ph_vc");
    }
    nth(utt->get_relation("Segment"), 0).set("ph_vc", "-");
    nth(utt->get_relation("Segment"), 1).set("ph_vc", "+");
    EXPECT_EQ(text_of(syllable.eval("syl_onsetsize")), "1");
    EXPECT_EQ(text_of(syllable.eval("syl_vowel")), "a");
}

TEST(StandardFeatures, TheWordStressPatternComesFromTheWordOrItsOnlyToken) {
    stress_pattern second;
    second.kind = stress_pattern::stressed_given;
    second.set(2);
    stress_pattern first;
    first.kind = stress_pattern::stressed_given;
    first.set(1);
    struct row {
        const char* what;
        bool word_has;
        bool token_has;
        bool shares_token;
        stress_pattern expected;
    };
    // The word's own pattern wins over its token's. The token's pattern is used only when the word
    // is that token's only child; otherwise the default stress_pattern comes back.
    const std::vector<row> rows = {
        {"the word's own", true, true, false, first},
        {"the only word of its token", false, true, false, second},
        {"a word sharing its token", false, true, true, stress_pattern()},
        {"nothing given", false, false, false, stress_pattern()},
    };
    loaded l(base_language_files());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row builds its own utterance with a bare TokStructure tree, without the speech
        // fixture.
        utterance utt(l.lang);
        item& token = utt.add_relation("TokStructure").append();
        item& word = token.append_child();
        // A second child makes the token shared between two words.
        if (r.shares_token) token.append_child();
        if (r.word_has) word.set("stress_pattern", first);
        if (r.token_has) token.set("stress_pattern", second);
        const value v = word.eval("word_stress_pattern");
        // Even with nothing given, the value is a stress_pattern, not a missing feature.
        ASSERT_TRUE(v.is<stress_pattern>());
        EXPECT_EQ(v.as<stress_pattern>(), r.expected);
    }
}

TEST(StandardFeatures, TheUtteranceTypeIsCopied) {
    loaded l(base_language_files());
    // The type given when the utterance is built is what utt_type answers, here on a word with no
    // other structure around it.
    utterance utt(l.lang, "q");
    const item& i = utt.add_relation("Word").append();
    EXPECT_EQ(i.eval("utt_type").as<std::string>(), "q");
}

}  // namespace
}  // namespace Orvanel
