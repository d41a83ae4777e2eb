/*
 * Checks the phone and syllable label features against hand-worked values. Each test loads the
 * test language from label_language_files and builds an utterance from a compact text with
 * make_speech_utterance. It then passes rows of feature names and blank-separated expected values
 * to check_rows, which evaluates each feature on every segment in relation order. check_failures
 * does the same for the messages that features raise. Most tests share the speech utterance below;
 * the rest build small utterances and change their data before evaluating.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "label_fixture.hpp"
#include "labelling/hts_feature_undefined.hpp"

namespace Orvanel {
namespace {

using test::check_failures;
using test::check_rows;
using test::label_feature;
using test::nth;
using test::segment_values;

// A pause, the phrase "w0 w1" and the phrase "w2", a pause. Syllables: S0 = b a,
// S1 = c o' (w0), S2 = d a' (w1), S3 = t o b (w2). Accents 1 0 0 1, tones 1 2 3 4.
struct speech {
    // Accents and tones are set after make_speech_utterance. Because nth counts from the head of
    // the relation, index i here is syllable Si, and the arrays apply to S0 to S3 in order.
    speech() {
        // The expected rows show how this text is read. Blanks separate words, a word name ends in
        // ':', '-' separates syllables and '.' separates segments. A trailing apostrophe marks a
        // stressed syllable, '|' ends a phrase, and 'pau' is a pause segment.
        utt = test::make_speech_utterance("pau w0:b.a-c.o' w1:d.a' | w2:t.o.b pau", l.lang);
        const char* accents[] = {"1", "0", "0", "1"};
        const char* tones[] = {"1", "2", "3", "4"};
        for (int i = 0; i < 4; ++i) {
            nth(utt->get_relation("Syllable"), i).set("accented", accents[i]);
            nth(utt->get_relation("Syllable"), i).set("lex_tone", tones[i]);
        }
    }
    // Declared before utt, so it is constructed before the constructor body reads l.lang and
    // destroyed after the utterance.
    test::loaded_language l{test::label_language_files()};
    std::unique_ptr<utterance> utt;
};

TEST(PhoneAndSyllableFeatures, SegmentNamesAndPlaces) {
    // There are eleven segments. Pauses print x for every position feature, and neighbour names
    // print x past either end. In w2 the syllable t o b gives pos_in_syl_fw 1 2 3 and bw 3 2 1. w0
    // spans four segments, b a c o, so its pos_in_word runs 1 to 4.
    speech s;
    check_rows(*s.utt, {
                           {"none", "x x x x x x x x x x x"},
                           {"name", "pau b a c o d a t o b pau"},
                           {"prev_name", "x pau b a c o d a t o b"},
                           {"prev_prev_name", "x x pau b a c o d a t o"},
                           {"next_name", "b a c o d a t o b pau x"},
                           {"next_next_name", "a c o d a t o b pau x x"},
                           {"pos_in_syl_fw", "x 1 2 1 2 1 2 1 2 3 x"},
                           {"pos_in_syl_bw", "x 2 1 2 1 2 1 3 2 1 x"},
                           {"pos_in_word_fw", "x 1 2 3 4 1 2 1 2 3 x"},
                           {"pos_in_word_bw", "x 4 3 2 1 2 1 3 2 1 x"},
                       });
}

TEST(PhoneAndSyllableFeatures, TheSegmentsOwnSyllable) {
    // Each value comes from the syllable that holds the segment. syl_break reads 0 inside w0, 1 at
    // the end of w0, 3 at the end of the first phrase and 4 at the end of the utterance. The
    // relative positions fit (position - 1) * 10 / syllables in the phrase, rounded: S1 gives 10 /
    // 3 = 3.33, printed 3, and S2 gives 6.67, printed 7. rel_syl_out counts the syllables after
    // instead.
    speech s;
    check_rows(*s.utt, {
                           {"syl_stress", "x 0 0 1 1 1 1 0 0 0 x"},
                           {"syl_accented", "x 1 1 0 0 0 0 1 1 1 x"},
                           {"syl_lex_tone", "x 1 1 2 2 3 3 4 4 4 x"},
                           {"syl_length", "x 2 2 2 2 2 2 3 3 3 x"},
                           {"syl_coda_length", "x 0 0 0 0 0 0 1 1 1 x"},
                           {"syl_pos_type", "x initial initial final final single single single single single x"},
                           {"syl_break", "x 0 0 1 1 3 3 4 4 4 x"},
                           {"syl_vowel", "x a a o o a a o o o x"},
                           {"syl_pos_in_word_fw", "x 1 1 2 2 1 1 1 1 1 x"},
                           {"syl_pos_in_word_bw", "x 2 2 1 1 1 1 1 1 1 x"},
                           {"syl_pos_in_phrase_fw", "x 1 1 2 2 3 3 1 1 1 x"},
                           {"syl_pos_in_phrase_bw", "x 3 3 2 2 1 1 1 1 1 x"},
                           {"rel_syl_in", "x 0 0 3 3 7 7 0 0 0 x"},
                           {"rel_syl_out", "x 7 7 3 3 0 0 0 0 0 x"},
                       });
}

TEST(PhoneAndSyllableFeatures, CountsAndDistancesInThePhraseAndTheWord) {
    // The stressed and accented counts are one more than the matches before or after in the
    // phrase. S2 has one stressed syllable, S1, before it and prints 2; S0 has none and prints 1.
    // A distance prints 0 when nothing is found. S2's previous accented syllable is S0, two steps
    // back, while no later syllable in the first phrase is accented.
    speech s;
    check_rows(*s.utt, {
                           {"num_stressed_syls_in_phrase_before_this_syl", "x 1 1 1 1 2 2 1 1 1 x"},
                           {"num_stressed_syls_in_phrase_after_this_syl", "x 3 3 2 2 1 1 1 1 1 x"},
                           {"num_accented_syls_in_phrase_before_this_syl", "x 1 1 2 2 2 2 1 1 1 x"},
                           {"num_accented_syls_in_phrase_after_this_syl", "x 1 1 1 1 1 1 1 1 1 x"},
                           {"dist_to_prev_stressed_syl_in_phrase", "x 0 0 0 0 1 1 0 0 0 x"},
                           {"dist_to_next_stressed_syl_in_phrase", "x 1 1 1 1 0 0 0 0 0 x"},
                           {"dist_to_prev_accented_syl_in_phrase", "x 0 0 1 1 2 2 0 0 0 x"},
                           {"dist_to_next_accented_syl_in_phrase", "x 0 0 0 0 0 0 0 0 0 x"},
                           {"dist_to_prev_stressed_syl_in_word", "x 0 0 0 0 0 0 0 0 0 x"},
                           {"dist_to_next_stressed_syl_in_word", "x 1 1 0 0 0 0 0 0 0 x"},
                       });
}

TEST(PhoneAndSyllableFeatures, NeighbouringSyllablesAcrossWordsAndPhrases) {
    // Here the pauses also get values, read from the first or last syllable of the utterance, and
    // a missing neighbour prints 0. The lex-tone neighbours differ: they print x on every segment
    // inside a syllable. So only the leading pause reads S0's tone 1, and only the trailing pause
    // reads S3's tone 4.
    speech s;
    check_rows(*s.utt, {
                           {"prev_syl_stress", "0 0 0 0 0 1 1 1 1 1 0"},
                           {"next_syl_stress", "0 1 1 1 1 0 0 0 0 0 0"},
                           {"prev_syl_accented", "0 0 0 1 1 0 0 0 0 0 1"},
                           {"next_syl_accented", "1 0 0 0 0 1 1 0 0 0 0"},
                           {"prev_syl_length", "0 0 0 2 2 2 2 2 2 2 3"},
                           {"next_syl_length", "2 2 2 2 2 3 3 0 0 0 0"},
                           {"prev_syl_coda_length", "0 0 0 0 0 0 0 0 0 0 1"},
                           {"next_syl_coda_length", "0 0 0 0 0 1 1 0 0 0 0"},
                           {"next_syl_break", "0 1 1 3 3 4 4 0 0 0 0"},
                           {"prev_syl_lex_tone", "x x x x x x x x x x 4"},
                           {"next_syl_lex_tone", "1 x x x x x x x x x x"},
                           {"prev_prev_syl_lex_tone", "x x x x x x x x x x x"},
                           {"next_next_syl_lex_tone", "x x x x x x x x x x x"},
                       });
}

TEST(PhoneAndSyllableFeatures, VowelsOfOtherSyllables) {
    // The plain neighbour vowels cross word and phrase edges; S2's segments, for example, read
    // S3's o. The in_word variants stop at the word, so only w0, the one two-syllable word, gives
    // values. Pauses and missing syllables print x here rather than 0.
    speech s;
    check_rows(*s.utt, {
                           {"next_syl_vowel", "x o o a a o o x x x x"},
                           {"next_next_syl_vowel", "x a a o o x x x x x x"},
                           {"prev_syl_vowel", "x x x a a o o a a a x"},
                           {"prev_prev_syl_vowel", "x x x x x a a o o o x"},
                           {"next_syl_vowel_in_word", "x o o x x x x x x x x"},
                           {"next_next_syl_vowel_in_word", "x x x x x x x x x x x"},
                           {"prev_syl_vowel_in_word", "x x x a a x x x x x x"},
                           {"prev_prev_syl_vowel_in_word", "x x x x x x x x x x x"},
                           {"first_syl_vowel_in_word", "x a a a a a a o o o x"},
                           {"last_syl_vowel_in_word", "x o o o o a a o o o x"},
                       });
}

TEST(PhoneAndSyllableFeatures, RelativePositionsRoundHalvesUp) {
    // With four syllables the halves round up: S1 gives 10 / 4 = 2.5, printed 3, and S3 gives 7.5,
    // printed 8. A single syllable is first and last of its phrase, so its relative positions are
    // 0 and its positions and counts are 1.
    test::loaded_language l{test::label_language_files()};
    auto four = test::make_speech_utterance("w:b.a-b.a-b.a-b.a", l.lang);
    check_rows(*four, {{"rel_syl_in", "0 0 3 3 5 5 8 8"}, {"rel_syl_out", "8 8 5 5 3 3 0 0"}});
    auto one = test::make_speech_utterance("w:a", l.lang);
    check_rows(*one, {{"rel_syl_in", "0"},
                      {"rel_syl_out", "0"},
                      {"syl_pos_in_phrase_fw", "1"},
                      {"syl_pos_in_phrase_bw", "1"},
                      {"num_stressed_syls_in_phrase_before_this_syl", "1"},
                      {"num_stressed_syls_in_phrase_after_this_syl", "1"}});
    // A phrase that says it has no syllables gives 0 rather than a division by zero.
    nth(one->get_relation("Phrase"), 0).set("phrase_numsyls", 0u);
    check_rows(*one, {{"rel_syl_in", "0"}, {"rel_syl_out", "0"}});
}

// Only the text "1" is stressed; the search stops at the edges of the phrase
// and of the word.
TEST(PhoneAndSyllableFeatures, DistanceSearchesCountOnlyStressOneWithinTheirScope) {
    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("v:a-a-a | u:b.a'-a-a w:a", l.lang);
    for (int i = 0; i < 7; ++i) nth(utt->get_relation("Syllable"), i).set("accented", "0");
    // S1 gets stress 2 and S2 gets stress 1. The rows show that the searches skip the 2, so from
    // S0 the next stressed syllable is S2, two steps on.
    nth(utt->get_relation("Syllable"), 1).set("stress", "2");
    nth(utt->get_relation("Syllable"), 2).set("stress", "1");
    // In phrase two S3 (b a') is stressed, so S4, S5 and S6 lie 1, 2 and 3 syllables after it. The
    // in-word distance stops at word w, so S6 gives 0 there.
    check_rows(*utt, {
                         {"dist_to_next_stressed_syl_in_phrase", "2 1 0 0 0 0 0 0"},
                         {"dist_to_prev_stressed_syl_in_phrase", "0 0 0 0 0 1 2 3"},
                         {"dist_to_prev_stressed_syl_in_word", "0 0 0 0 0 1 2 0"},
                         {"num_stressed_syls_in_phrase_before_this_syl", "1 1 1 1 1 2 2 2"},
                     });
}

TEST(PhoneAndSyllableFeatures, OnlyTheExactNamePauIsAPause) {
    test::loaded_language l{test::label_language_files()};
    // Near misses of pau are treated as ordinary segments. syl_stress fails to find a syllable for
    // them, while the vowel path yields x.
    for (const char* name : {"Pau", "pause", "pa"}) {
        SCOPED_TRACE(name);
        auto utt = test::make_speech_utterance("w:a", l.lang);
        // Appended after the word's only segment, so it is segment 1 and has a name but no
        // syllable above it.
        utt->get_relation("Segment").append().set("name", name);
        const item& segment = nth(utt->get_relation("Segment"), 1);
        EXPECT_EQ(test::failure_of(label_feature("syl_stress"), segment), "Item not found");
        EXPECT_EQ(label_feature("next_syl_vowel").eval(segment).as<std::string>(), "x");
    }
}

TEST(PhoneAndSyllableFeatures, Failures) {
    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("w:b.a-c.a", l.lang);
    relation& segments = utt->get_relation("Segment");
    // The appended segments sit outside every syllable. nameless has no name, outside has a plain
    // text name, and numbered has an unsigned name.
    item& nameless = segments.append();
    item& outside = segments.append();
    outside.set("name", "b");
    item& numbered = segments.append();
    numbered.set("name", 7u);
    // Stress is set to an empty value, which the first row shows is reported like a missing
    // feature.
    nth(utt->get_relation("Syllable"), 0).set("stress", value());

    const item& first = nth(segments, 0);
    // The accented row fails because make_speech_utterance leaves accented unset. Segment 2 lies
    // in S1, so its count and distance reach S0's empty stress. A name held as a number makes
    // syl_stress raise std::bad_cast. A named segment with no syllable raises Item not found.
    const std::vector<test::failure_row> rows = {
        {"syl_stress", &first, "Feature function not found: stress"},
        {"num_accented_syls_in_phrase_after_this_syl", &first, "Feature function not found: accented"},
        {"num_stressed_syls_in_phrase_before_this_syl", &nth(segments, 2), "Feature function not found: stress"},
        {"dist_to_prev_stressed_syl_in_phrase", &nth(segments, 2), "Feature function not found: stress"},
        {"syl_accented", &nameless, "Feature not found: name"},
        {"name", &nameless, "Feature not found: name"},
        {"prev_syl_stress", &nameless, "Feature not found: name"},
        {"syl_stress", &numbered, "std::bad_cast"},
        {"syl_stress", &outside, "Item not found"},
        {"pos_in_syl_fw", &outside, "Item not found"},
        {"pos_in_word_fw", &outside, "Item not found"},
        {"dist_to_next_stressed_syl_in_word", &outside, "Item not found"},
    };
    check_failures(rows);
    // The neighbour paths and vowel paths never fail for missing data.
    EXPECT_EQ(label_feature("prev_syl_stress").eval(nth(segments, 2)).as<std::string>(), "0");
    EXPECT_EQ(label_feature("next_syl_vowel").eval(outside).as<std::string>(), "x");
    // The segment before nameless is the second a of w, so prev_name works even though nameless's
    // own name lookup fails.
    EXPECT_EQ(label_feature("prev_name").eval(nameless).as<std::string>(), "a");
    // name passes the stored unsigned value through instead of reading it as text.
    EXPECT_EQ(label_feature("name").eval(numbered).as<unsigned>(), 7u);
}

TEST(PhoneAndSyllableFeatures, AnUndefinedFeatureIsALookupError) {
    // The message is a fixed prefix followed by the feature name given to the constructor.
    const hts_feature_undefined error("prev_name");
    EXPECT_STREQ(error.what(), "This hts feature has not been defined: prev_name");
    // A copy of a temporary is bound to a const lookup_error reference, which extends its life.
    // The message survives both the copy and the view through the base class.
    const lookup_error& as_lookup = hts_feature_undefined(hts_feature_undefined("a b"));
    EXPECT_STREQ(as_lookup.what(), "This hts feature has not been defined: a b");
}

TEST(PhoneAndSyllableFeatures, TheSharedTextsAreCopied) {
    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("pau", l.lang);
    // none yields x. The second check shows the returned value holds its own string, not the one
    // inside hts_not_applicable().
    const value x = label_feature("none").eval(nth(utt->get_relation("Segment"), 0));
    EXPECT_EQ(x.as<std::string>(), "x");
    EXPECT_NE(&x.as<std::string>(), &hts_not_applicable().as<std::string>());
    EXPECT_EQ(hts_zero().as<std::string>(), "0");
}

}  // namespace
}  // namespace Orvanel
