/*
 * Tests the consonant-cluster, vowel-count, syllable-part, phrase word-class, phonetic-flag and
 * extension features. Each feature is evaluated on every segment of a small built utterance, and
 * the results are compared with a row of expected values, one per segment in "Segment" order. The
 * shared speech fixture builds one utterance and sets the item fields these features read. Other
 * tests build their own utterances, and the last test checks which errors segments outside the
 * usual structure raise.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "label_fixture.hpp"

namespace Orvanel {
namespace {

using test::check_failures;
using test::check_rows;
using test::label_feature;
using test::nth;
using test::segment_values;

// Phrase "w0 w1", phrase "w2", a pause. Segments 0-12: w0 = b c d a - t c,
// w1 = d o, w2 = o b - b a; a and o are vowels, the pause is neither. w0 has the
// class "content", w1 "func", w2 none. The vowels 3 and 11 carry the flag
// "long", segment 0 the extension "r".
struct speech {
    // Fields are set by index only after the utterance exists. The field names gpos, ph_flag_long
    // and ph_ext_r are the ones the tested features read, as the rows below show.
    speech() {
        utt = test::make_speech_utterance("w0:b.c.d.a-t.c w1:d.o | w2:o.b-b.a pau", l.lang);
        nth(utt->get_relation("Word"), 0).set("gpos", "content");
        nth(utt->get_relation("Word"), 1).set("gpos", "func");
        nth(utt->get_relation("Segment"), 3).set("ph_flag_long", "1");
        nth(utt->get_relation("Segment"), 11).set("ph_flag_long", "1");
        nth(utt->get_relation("Segment"), 0).set("ph_ext_r", "y");
    }
    test::loaded_language l{test::label_language_files()};
    std::unique_ptr<utterance> utt;
};

TEST(ClusterAndVowelCountFeatures, ConsonantRunsWithinTheWordAndAcrossWords) {
    speech s;
    // The cluster count stops at a word edge, while the intervocalic count runs on across words.
    // For example, t c of w0 and d of w1 give 2 2 1 in the cluster row but 3 3 3 in the
    // intervocalic row. Vowels and the pause give x in both rows. Counts to the next or previous
    // vowel exclude the segment itself when it is a consonant, so d just before a gives 0.
    check_rows(*s.utt, {
                           {"num_consonants_to_end_of_cluster", "2 1 0 2 1 0 0 0 2 1 0 0 x"},
                           {"num_consonants_to_start_of_cluster", "0 1 2 3 0 1 0 1 0 0 1 2 x"},
                           {"num_consonants_to_next_vowel", "2 1 0 3 2 1 0 0 2 1 0 0 x"},
                           {"num_consonants_to_prev_vowel", "0 1 2 3 0 1 2 3 0 0 1 2 x"},
                           {"num_consonants_in_cluster", "3 3 3 x 2 2 1 x x 2 2 x x"},
                           {"num_intervocalic_consonants", "3 3 3 x 3 3 3 x x 2 2 x x"},
                       });
}

TEST(ClusterAndVowelCountFeatures, VowelCountsPartsAndPhraseEdges) {
    speech s;
    // Syllable part follows position within a syllable. In w2 "o.b-b.a" the b after o is in the
    // rime, while the b that opens the next syllable is in the onset. The consonants t c form a
    // syllable with no vowel, and both are onset. The phrase word-class rows give "0" across
    // phrase two, because w2 has no class.
    check_rows(*s.utt, {
                           {"num_vowels_to_start_of_word", "0 0 0 0 1 1 0 0 0 1 1 1 x"},
                           {"num_vowels_to_end_of_word", "1 1 1 0 0 0 1 0 1 1 1 0 x"},
                           {"num_vowels_to_start_of_phrase", "0 0 0 0 1 1 1 1 0 1 1 1 x"},
                           {"num_vowels_to_end_of_phrase", "2 2 2 1 1 1 1 0 1 1 1 0 x"},
                           {"syl_part", "onset onset onset rime onset onset onset rime rime rime onset rime x"},
                           {"first_gpos_in_phrase", "content content content content content content content content 0 0 0 0 x"},
                           {"last_gpos_in_phrase", "func func func func func func func func 0 0 0 0 x"},
                       });
}

TEST(ClusterAndVowelCountFeatures, FlagAndExtensionFeaturesOfSegmentsAndSyllableVowels) {
    speech s;
    // The syllable-vowel flags take the flag of the vowel in a segment's syllable. In w0 the first
    // syllable holds long vowel 3, so segments 0 to 3 get 1. The vowelless syllable t c gets 0. In
    // w2 the syllable o.b gets 0 and b.a, holding long vowel 11, gets 1. An unset extension reads
    // as "0".
    check_rows(*s.utt, {
                           {"ph_flag_long", "0 0 0 1 0 0 0 0 0 0 0 1 x"},
                           {"next_next_ph_flag_long", "0 1 0 0 0 0 0 0 0 1 0 0 x"},
                           {"prev_ph_flag_long", "0 0 0 0 1 0 0 0 0 0 0 0 x"},
                           {"syl_vowel_ph_flag_long", "1 1 1 1 0 0 0 0 0 0 1 1 x"},
                           {"next_syl_vowel_ph_flag_long", "0 0 0 0 0 0 0 0 1 1 0 0 x"},
                           {"next_in_word_syl_vowel_ph_flag_long", "0 0 0 0 0 0 0 0 1 1 0 0 x"},
                           {"prev_in_word_syl_vowel_ph_flag_long", "0 0 0 0 1 1 0 0 0 0 0 0 x"},
                           {"first_in_word_syl_vowel_ph_flag_long", "1 1 1 1 1 1 0 0 0 0 0 0 x"},
                           {"last_in_word_syl_vowel_ph_flag_long", "0 0 0 0 0 0 0 0 1 1 1 1 x"},
                           {"prev_prev_syl_vowel_ph_flag_long", "0 0 0 0 0 0 1 1 0 0 0 0 x"},
                           {"ext_r", "y 0 0 0 0 0 0 0 0 0 0 0 x"},
                           {"prev_ext_r", "0 y 0 0 0 0 0 0 0 0 0 0 x"},
                           {"prev_prev_ext_r", "0 0 y 0 0 0 0 0 0 0 0 0 x"},
                       });
}

TEST(ClusterAndVowelCountFeatures, TheParameterisedFeaturesAreNamedAfterTheirPrefixes) {
    std::vector<std::string> names;
    // The expected list fixes the order as well as the names. Extensions come first, then the
    // plain flag features, then the syllable-vowel variants.
    for (const auto& f : make_ext_features("j")) names.push_back(f->get_name());
    for (const auto& f : make_phonetic_flag_features("acc")) names.push_back(f->get_name());
    const std::vector<std::string> expected = {
        "ext_j", "next_ext_j", "prev_ext_j", "next_next_ext_j", "prev_prev_ext_j",
        "ph_flag_acc", "next_ph_flag_acc", "prev_ph_flag_acc", "next_next_ph_flag_acc", "prev_prev_ph_flag_acc",
        "syl_vowel_ph_flag_acc", "next_in_word_syl_vowel_ph_flag_acc", "prev_in_word_syl_vowel_ph_flag_acc",
        "next_next_in_word_syl_vowel_ph_flag_acc", "prev_prev_in_word_syl_vowel_ph_flag_acc",
        "first_in_word_syl_vowel_ph_flag_acc", "last_in_word_syl_vowel_ph_flag_acc", "next_syl_vowel_ph_flag_acc",
        "prev_syl_vowel_ph_flag_acc", "next_next_syl_vowel_ph_flag_acc", "prev_prev_syl_vowel_ph_flag_acc"};
    EXPECT_EQ(names, expected);
    // The path joins "R:SylStructure.parent." with the given relative path and the flag field
    // name. The name prefix "first_in_word_" shows up only in the feature name, not in the path.
    EXPECT_EQ(hts_syl_vowel_ph_flag_feat("first_in_word_", "parent.daughter1.", "acc").get_path(),
              "R:SylStructure.parent.parent.daughter1.syl_vowel_ph_flag_acc");
}

TEST(ClusterAndVowelCountFeatures, DistanceToAnEarlierRoundVowelInTheWord) {
    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("w:b.o-b.a-d.a v:a", l.lang);
    // Distance is counted in syllables from the syllable holding o: the syllables b.a and d.a give
    // 1 and 2. The word v has no such vowel and gives 0.
    check_rows(*utt, {{"dist_to_prev_round_vowel_in_word", "0 0 1 1 2 2 0"}});
}

TEST(ClusterAndVowelCountFeatures, Failures) {
    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("w:b.a pau", l.lang);
    relation& segments = utt->get_relation("Segment");
    // The pause is marked as a consonant, but it still lies outside any word, so the cluster count
    // cannot find its items.
    item& consonant_pause = nth(segments, 2);
    consonant_pause.set("ph_vc", "-");
    // An appended segment belongs to no syllable, word or phrase, so every feature that climbs the
    // structure reports "Item not found".
    item& odd = segments.append();
    odd.set("name", "b");
    item& numbered = segments.append();
    numbered.set("name", "a");
    // ph_vc is stored as a number, not text, so reading it as a string raises std::bad_cast. The
    // odd segment, which has no ph_vc at all, raises the same error for
    // num_consonants_to_next_vowel.
    numbered.set("ph_vc", 1u);
    const std::vector<test::failure_row> rows = {
        {"num_consonants_in_cluster", &consonant_pause, "Item not found"},
        {"num_consonants_to_end_of_cluster", &odd, "Item not found"},
        {"num_vowels_to_start_of_phrase", &odd, "Item not found"},
        {"syl_part", &odd, "Item not found"},
        {"dist_to_prev_round_vowel_in_word", &odd, "Item not found"},
        {"num_consonants_to_next_vowel", &odd, "std::bad_cast"},
        {"num_intervocalic_consonants", &numbered, "std::bad_cast"},
    };
    // A pause that is a consonant is not in any word: only the walk in
    // "Segment" works for it.
    auto between = test::make_speech_utterance("w:a pau v:b.a", l.lang);
    // Marked as a consonant, the pause between a and b.a joins b in one run, giving 2.
    nth(between->get_relation("Segment"), 1).set("ph_vc", "-");
    EXPECT_EQ(label_feature("num_intervocalic_consonants").eval(nth(between->get_relation("Segment"), 1)).as<unsigned>(),
              2u);
    check_failures(rows);
    // These two features give "0" for a segment outside the structure instead of failing.
    EXPECT_EQ(label_feature("first_gpos_in_phrase").eval(odd).as<std::string>(), "0");
    EXPECT_EQ(label_feature("ph_flag_long").eval(odd).as<std::string>(), "0");
}

}  // namespace
}  // namespace Orvanel
