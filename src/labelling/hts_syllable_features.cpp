// The label features of the segment itself and of syllables: names of the
// segment and its neighbours, places in the syllable and the word, stress,
// accent, tone, length, break and vowel of the segment's syllable and of the
// syllables around it, places and distances within the phrase and the word.
#include <memory>

#include "labelling/hts_feature_kinds.hpp"
#include "labelling/hts_label_features.hpp"

namespace Orvanel {

namespace {

using namespace hts;

// The segment's syllable in "Syllable", and the first and last syllables of
// its phrase there.
struct phrase_syllables {
    // Points into the utterance and stays valid only while it lives; all three point at items in
    // the "Syllable" relation.
    const item* current;
    // Reached through the phrase's first word and that word's first syllable.
    const item* first;
    // Reached through the phrase's last word and that word's last syllable.
    const item* last;
};

// Finds both ends of the phrase by going down through SylStructure, where a word's syllables are
// its children, and then moves each end, and the current syllable, into "Syllable". Because all
// three are items of one relation, the forward and backward distance walks step along a single
// list. That list runs past word boundaries within the phrase, with the phrase's first and last
// syllables as the bounds.
phrase_syllables syllables_of_phrase(const item& segment) {
    // The whole chain goes through items that must exist; a pause never gets here, because the
    // callers test for it first.
    const item& syllable = syllable_of(segment);
    // The syllable's parent is handed to phrase_of_word as the word.
    const item& phrase = phrase_of_word(syllable.get_parent());
    // The first syllable comes from the phrase's first child and the last syllable from its last
    // child, each switched to "Syllable" so it can be compared with current as an item of the same
    // list.
    return {&syllable.get_in_relation("Syllable"),
            &phrase.get_first_child().get_in_relation("SylStructure").get_first_child().get_in_relation("Syllable"),
            &phrase.get_last_child().get_in_relation("SylStructure").get_last_child().get_in_relation("Syllable")};
}

// Distance in syllables from the segment's syllable to the nearest syllable in its phrase whose
// feature is "1", looking toward the phrase's end when forward is true and toward its start
// otherwise. The phrase's first or last syllable is the bound.
value distance_in_phrase(const item& segment, bool forward, const char* feature) {
    // A pause has no syllable, so it gets "x" before any path is followed.
    if (is_pause(segment)) return not_applicable();
    const phrase_syllables s = syllables_of_phrase(segment);
    // Both directions search for the same text, "1"; only the bound and the direction change.
    return count(forward ? distance_forward(*s.current, *s.last, feature, "1")
                         : distance_back(*s.current, *s.first, feature, "1"));
}

// Works like distance_in_phrase but stays inside the word: it uses the syllable as a child of its
// word, so the walk reaches the word's first or last syllable and stops there. It only ever looks
// at "stress".
value distance_in_word(const item& segment, bool forward) {
    if (is_pause(segment)) return not_applicable();
    const item& syllable = syllable_of(segment);
    const item& word = syllable.get_parent();
    // The syllable and the word's last or first child are siblings in the same relation, so the
    // bound is met on the walk.
    return count(forward ? distance_forward(syllable, word.get_last_child(), "stress", "1")
                         : distance_back(syllable, word.get_first_child(), "stress", "1"));
}

// a / b in tenths, rounded to the nearest whole number with halves up.
value tenths(unsigned int a, unsigned int b) {
    // A zero denominator gives 0 rather than dividing by zero.
    if (b == 0) return count(0);
    // Doubling both sides and adding b before the division rounds to the nearest whole number. For
    // example, a=1, b=3 gives 23/6 = 3 for 3.33, and a=1, b=4 gives 24/8 = 3 for 2.5. Widening to
    // unsigned long long keeps 20*a from overflowing unsigned int.
    return count((20ull * a + b) / (2ull * b));
}

// The syllable's place in its phrase, scaled to tenths of the phrase's syllable count. With syl_in
// 2 in a five-syllable phrase, this gives (40+5)/10 = 4.
value relative_position(const item& segment, const char* position_spec) {
    if (is_pause(segment)) return not_applicable();
    // Read as an unsigned number, so the spec is expected to give a non-negative count.
    const unsigned int a = number(segment, position_spec);
    // The denominator is the phrase's syllable count, reached from the syllable through its word
    // into "Phrase" and up to the phrase.
    const unsigned int b = number(segment, "R:SylStructure.parent.parent.R:Phrase.parent.phrase_numsyls");
    return tenths(a, b);
}

// Passes "x" as eval's default and has no pause test, so a pause gets whatever the path gives it.
value vowel_path(const item& segment, const char* spec) { return segment.eval(spec, hts_not_applicable()); }

// The features below follow a few patterns. Some test for a pause, returning "x", and then work on
// numbers read by path. Backward places are a size minus a zero-based place: syl_numphones 3 with
// pos_in_syl 2 gives 1, and with pos_in_syl 0 gives 3. Neighbour features pass two paths, one
// through the neighbouring segment and one through the syllable's neighbour in "Syllable", or in
// "PhraseSylStructure" for lex_tone. Their fallback is "0" for stress, accent, length and break,
// and "x" for lex_tone. Only name reads the segment's own feature with get and no default.
ORVANEL_HTS_FEATURE(none, { return not_applicable(); })
ORVANEL_HTS_FEATURE(prev_prev_name, { return segment.eval("p.p.name", hts_not_applicable()); })
ORVANEL_HTS_FEATURE(prev_name, { return segment.eval("p.name", hts_not_applicable()); })
ORVANEL_HTS_FEATURE(name, { return segment.get("name"); })
ORVANEL_HTS_FEATURE(next_name, { return segment.eval("n.name", hts_not_applicable()); })
ORVANEL_HTS_FEATURE(next_next_name, { return segment.eval("n.n.name", hts_not_applicable()); })
ORVANEL_HTS_FEATURE(pos_in_syl_fw, { return number_plus_one(segment, "pos_in_syl"); })
ORVANEL_HTS_FEATURE(pos_in_syl_bw, {
    if (is_pause(segment)) return not_applicable();
    const unsigned int size = number(segment, "R:SylStructure.parent.syl_numphones");
    return count(size - number(segment, "pos_in_syl"));
})
ORVANEL_HTS_FEATURE(pos_in_word_fw, {
    if (is_pause(segment)) return not_applicable();
    const item& in_word = segment.get_in_relation("Transcription");
    in_word.get_parent();
    return count(steps_back(in_word, nullptr));
})
ORVANEL_HTS_FEATURE(pos_in_word_bw, {
    if (is_pause(segment)) return not_applicable();
    const item& in_word = segment.get_in_relation("Transcription");
    in_word.get_parent();
    return count(steps_forward(in_word, nullptr));
})

ORVANEL_HTS_FEATURE(syl_stress, { return unit_path(segment, "R:SylStructure.parent.stress"); })
ORVANEL_HTS_FEATURE(syl_accented, { return unit_path(segment, "R:SylStructure.parent.accented"); })
ORVANEL_HTS_FEATURE(syl_lex_tone, { return unit_path(segment, "R:SylStructure.parent.lex_tone"); })
ORVANEL_HTS_FEATURE(syl_length, { return unit_path(segment, "R:SylStructure.parent.syl_numphones"); })
ORVANEL_HTS_FEATURE(syl_coda_length, { return unit_path(segment, "R:SylStructure.parent.syl_codasize"); })
ORVANEL_HTS_FEATURE(syl_pos_type, { return unit_path(segment, "R:SylStructure.parent.syl_pos_type"); })
ORVANEL_HTS_FEATURE(syl_break, { return unit_path(segment, "R:SylStructure.parent.syl_break"); })
ORVANEL_HTS_FEATURE(syl_vowel, { return unit_path(segment, "R:SylStructure.parent.syl_vowel"); })
ORVANEL_HTS_FEATURE(syl_pos_in_word_fw, { return number_plus_one(segment, "R:SylStructure.parent.pos_in_word"); })
ORVANEL_HTS_FEATURE(syl_pos_in_word_bw, {
    if (is_pause(segment)) return not_applicable();
    const unsigned int size = number(segment, "R:SylStructure.parent.parent.word_numsyls");
    return count(size - number(segment, "R:SylStructure.parent.pos_in_word"));
})
ORVANEL_HTS_FEATURE(syl_pos_in_phrase_fw, { return number_plus_one(segment, "R:SylStructure.parent.syl_in"); })
ORVANEL_HTS_FEATURE(syl_pos_in_phrase_bw, { return number_plus_one(segment, "R:SylStructure.parent.syl_out"); })
ORVANEL_HTS_FEATURE(rel_syl_in, { return relative_position(segment, "R:SylStructure.parent.syl_in"); })
ORVANEL_HTS_FEATURE(rel_syl_out, { return relative_position(segment, "R:SylStructure.parent.syl_out"); })
ORVANEL_HTS_FEATURE(num_stressed_syls_in_phrase_before_this_syl,
                    { return number_plus_one(segment, "R:SylStructure.parent.ssyl_in"); })
ORVANEL_HTS_FEATURE(num_stressed_syls_in_phrase_after_this_syl,
                    { return number_plus_one(segment, "R:SylStructure.parent.ssyl_out"); })
ORVANEL_HTS_FEATURE(num_accented_syls_in_phrase_before_this_syl,
                    { return number_plus_one(segment, "R:SylStructure.parent.asyl_in"); })
ORVANEL_HTS_FEATURE(num_accented_syls_in_phrase_after_this_syl,
                    { return number_plus_one(segment, "R:SylStructure.parent.asyl_out"); })
ORVANEL_HTS_FEATURE(dist_to_prev_stressed_syl_in_phrase, { return distance_in_phrase(segment, false, "stress"); })
ORVANEL_HTS_FEATURE(dist_to_next_stressed_syl_in_phrase, { return distance_in_phrase(segment, true, "stress"); })
ORVANEL_HTS_FEATURE(dist_to_prev_accented_syl_in_phrase, { return distance_in_phrase(segment, false, "accented"); })
ORVANEL_HTS_FEATURE(dist_to_next_accented_syl_in_phrase, { return distance_in_phrase(segment, true, "accented"); })
ORVANEL_HTS_FEATURE(dist_to_prev_stressed_syl_in_word, { return distance_in_word(segment, false); })
ORVANEL_HTS_FEATURE(dist_to_next_stressed_syl_in_word, { return distance_in_word(segment, true); })

ORVANEL_HTS_FEATURE(prev_syl_stress, {
    return two_paths(segment, "p.R:SylStructure.parent.stress", "R:SylStructure.parent.R:Syllable.p.stress", zero());
})
ORVANEL_HTS_FEATURE(prev_syl_accented, {
    return two_paths(segment, "p.R:SylStructure.parent.accented", "R:SylStructure.parent.R:Syllable.p.accented",
                     zero());
})
ORVANEL_HTS_FEATURE(prev_syl_length, {
    return two_paths(segment, "p.R:SylStructure.parent.syl_numphones",
                     "R:SylStructure.parent.R:Syllable.p.syl_numphones", zero());
})
ORVANEL_HTS_FEATURE(prev_syl_coda_length, {
    return two_paths(segment, "p.R:SylStructure.parent.syl_codasize",
                     "R:SylStructure.parent.R:Syllable.p.syl_codasize", zero());
})
ORVANEL_HTS_FEATURE(prev_syl_lex_tone, {
    return two_paths(segment, "p.R:SylStructure.parent.lex_tone",
                     "R:SylStructure.parent.R:PhraseSylStructure.p.lex_tone", not_applicable());
})
ORVANEL_HTS_FEATURE(prev_prev_syl_lex_tone, {
    return two_paths(segment, "p.R:SylStructure.parent.R:PhraseSylStructure.p.lex_tone",
                     "R:SylStructure.parent.R:PhraseSylStructure.p.p.lex_tone", not_applicable());
})
ORVANEL_HTS_FEATURE(next_syl_stress, {
    return two_paths(segment, "n.R:SylStructure.parent.stress", "R:SylStructure.parent.R:Syllable.n.stress", zero());
})
ORVANEL_HTS_FEATURE(next_syl_accented, {
    return two_paths(segment, "n.R:SylStructure.parent.accented", "R:SylStructure.parent.R:Syllable.n.accented",
                     zero());
})
ORVANEL_HTS_FEATURE(next_syl_length, {
    return two_paths(segment, "n.R:SylStructure.parent.syl_numphones",
                     "R:SylStructure.parent.R:Syllable.n.syl_numphones", zero());
})
ORVANEL_HTS_FEATURE(next_syl_coda_length, {
    return two_paths(segment, "n.R:SylStructure.parent.syl_codasize",
                     "R:SylStructure.parent.R:Syllable.n.syl_codasize", zero());
})
ORVANEL_HTS_FEATURE(next_syl_break, {
    return two_paths(segment, "n.R:SylStructure.parent.syl_break", "R:SylStructure.parent.R:Syllable.n.syl_break",
                     zero());
})
ORVANEL_HTS_FEATURE(next_syl_lex_tone, {
    return two_paths(segment, "n.R:SylStructure.parent.lex_tone",
                     "R:SylStructure.parent.R:PhraseSylStructure.n.lex_tone", not_applicable());
})
ORVANEL_HTS_FEATURE(next_next_syl_lex_tone, {
    return two_paths(segment, "n.R:SylStructure.parent.R:PhraseSylStructure.n.lex_tone",
                     "R:SylStructure.parent.R:PhraseSylStructure.n.n.lex_tone", not_applicable());
})

ORVANEL_HTS_FEATURE(next_syl_vowel, { return vowel_path(segment, "R:SylStructure.parent.R:Syllable.n.syl_vowel"); })
ORVANEL_HTS_FEATURE(next_next_syl_vowel,
                    { return vowel_path(segment, "R:SylStructure.parent.R:Syllable.n.n.syl_vowel"); })
ORVANEL_HTS_FEATURE(prev_syl_vowel, { return vowel_path(segment, "R:SylStructure.parent.R:Syllable.p.syl_vowel"); })
ORVANEL_HTS_FEATURE(prev_prev_syl_vowel,
                    { return vowel_path(segment, "R:SylStructure.parent.R:Syllable.p.p.syl_vowel"); })
ORVANEL_HTS_FEATURE(next_syl_vowel_in_word, { return vowel_path(segment, "R:SylStructure.parent.n.syl_vowel"); })
ORVANEL_HTS_FEATURE(next_next_syl_vowel_in_word, { return vowel_path(segment, "R:SylStructure.parent.n.n.syl_vowel"); })
ORVANEL_HTS_FEATURE(prev_syl_vowel_in_word, { return vowel_path(segment, "R:SylStructure.parent.p.syl_vowel"); })
ORVANEL_HTS_FEATURE(prev_prev_syl_vowel_in_word, { return vowel_path(segment, "R:SylStructure.parent.p.p.syl_vowel"); })
ORVANEL_HTS_FEATURE(first_syl_vowel_in_word,
                    { return vowel_path(segment, "R:SylStructure.parent.parent.daughter1.syl_vowel"); })
ORVANEL_HTS_FEATURE(last_syl_vowel_in_word,
                    { return vowel_path(segment, "R:SylStructure.parent.parent.daughtern.syl_vowel"); })

}  // namespace

// Each call builds a new instance of every feature defined above, in the order listed. The
// features hold no state, so a built list can be shared freely.
hts_feature_list make_phone_and_syllable_features() {
    // Each element converts to a pointer to const feature_function, so the list holds the features
    // only through that interface.
    return {std::make_shared<hts_none>(),
            std::make_shared<hts_prev_prev_name>(),
            std::make_shared<hts_prev_name>(),
            std::make_shared<hts_name>(),
            std::make_shared<hts_next_name>(),
            std::make_shared<hts_next_next_name>(),
            std::make_shared<hts_pos_in_syl_fw>(),
            std::make_shared<hts_pos_in_syl_bw>(),
            std::make_shared<hts_pos_in_word_fw>(),
            std::make_shared<hts_pos_in_word_bw>(),
            std::make_shared<hts_syl_stress>(),
            std::make_shared<hts_syl_accented>(),
            std::make_shared<hts_syl_lex_tone>(),
            std::make_shared<hts_syl_length>(),
            std::make_shared<hts_syl_coda_length>(),
            std::make_shared<hts_syl_pos_type>(),
            std::make_shared<hts_syl_break>(),
            std::make_shared<hts_syl_vowel>(),
            std::make_shared<hts_syl_pos_in_word_fw>(),
            std::make_shared<hts_syl_pos_in_word_bw>(),
            std::make_shared<hts_syl_pos_in_phrase_fw>(),
            std::make_shared<hts_syl_pos_in_phrase_bw>(),
            std::make_shared<hts_rel_syl_in>(),
            std::make_shared<hts_rel_syl_out>(),
            std::make_shared<hts_num_stressed_syls_in_phrase_before_this_syl>(),
            std::make_shared<hts_num_stressed_syls_in_phrase_after_this_syl>(),
            std::make_shared<hts_num_accented_syls_in_phrase_before_this_syl>(),
            std::make_shared<hts_num_accented_syls_in_phrase_after_this_syl>(),
            std::make_shared<hts_dist_to_prev_stressed_syl_in_phrase>(),
            std::make_shared<hts_dist_to_next_stressed_syl_in_phrase>(),
            std::make_shared<hts_dist_to_prev_accented_syl_in_phrase>(),
            std::make_shared<hts_dist_to_next_accented_syl_in_phrase>(),
            std::make_shared<hts_dist_to_prev_stressed_syl_in_word>(),
            std::make_shared<hts_dist_to_next_stressed_syl_in_word>(),
            std::make_shared<hts_prev_syl_stress>(),
            std::make_shared<hts_prev_syl_accented>(),
            std::make_shared<hts_prev_syl_length>(),
            std::make_shared<hts_prev_syl_coda_length>(),
            std::make_shared<hts_prev_syl_lex_tone>(),
            std::make_shared<hts_prev_prev_syl_lex_tone>(),
            std::make_shared<hts_next_syl_stress>(),
            std::make_shared<hts_next_syl_accented>(),
            std::make_shared<hts_next_syl_length>(),
            std::make_shared<hts_next_syl_coda_length>(),
            std::make_shared<hts_next_syl_break>(),
            std::make_shared<hts_next_syl_lex_tone>(),
            std::make_shared<hts_next_next_syl_lex_tone>(),
            std::make_shared<hts_next_syl_vowel>(),
            std::make_shared<hts_next_next_syl_vowel>(),
            std::make_shared<hts_prev_syl_vowel>(),
            std::make_shared<hts_prev_prev_syl_vowel>(),
            std::make_shared<hts_next_syl_vowel_in_word>(),
            std::make_shared<hts_next_next_syl_vowel_in_word>(),
            std::make_shared<hts_prev_syl_vowel_in_word>(),
            std::make_shared<hts_prev_prev_syl_vowel_in_word>(),
            std::make_shared<hts_first_syl_vowel_in_word>(),
            std::make_shared<hts_last_syl_vowel_in_word>()};
}

}  // namespace Orvanel
