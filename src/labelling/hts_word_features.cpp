// The label features of the segment's word, its phrase and the utterance:
// grammatical class, clitic mark, break and size of the word and of the words
// around it, places and content-word distances in the phrase, sizes and places
// of the phrases, the phrase's end tone, and the utterance's size, question
// mark and type.
#include <memory>
#include <string>

#include "core/utterance.hpp"
#include "labelling/hts_feature_kinds.hpp"
#include "labelling/hts_label_features.hpp"

namespace Orvanel {

namespace {

using namespace hts;

// The segment's phrase, step by step from its syllable.
const item& phrase_of(const item& segment) { return phrase_of_word(syllable_of(segment).get_parent()); }

// Distance in words from the segment's word to the nearest word in its phrase whose gpos is
// "content", bounded by the phrase's last word when forward is true and by its first word
// otherwise. A pause gets "x".
value content_word_distance(const item& segment, bool forward) {
    if (is_pause(segment)) return not_applicable();
    // The word is taken in "Phrase", where words are children of their phrase, so its first and
    // last children are siblings of the word and can serve as bounds.
    const item& in_phrase = syllable_of(segment).get_parent().get_in_relation("Phrase");
    const item& phrase = in_phrase.get_parent();
    // Only the text "content" counts; any other gpos value is passed over.
    return count(forward ? distance_forward(in_phrase, phrase.get_last_child(), "gpos", "content")
                         : distance_back(in_phrase, phrase.get_first_child(), "gpos", "content"));
}

// Counts the items of a relation by walking next from its head. Only the top-level list is
// counted, never children. The segment serves only to reach the utterance, so a pause gets a count
// too.
value top_level_count(const item& segment, const char* relation_name) {
    // An empty relation has a null head, so the loop does not run and the count is 0.
    const item* i = segment.get_utterance().get_relation(relation_name).head();
    std::size_t n = 0;
    // The walk is linear in the length of the relation and is repeated on every evaluation.
    for (; i; i = i->next()) ++n;
    return count(n);
}

// Word features read through the syllable's parent. Neighbour-word features pass two paths, one
// through the neighbouring segment and one through the word's neighbour in "Word", with "0" as the
// fallback. phrase_pos_in_utt_fw adds 1 to the steps from the relation's head, so the first phrase
// is 1. phrase_end_tone gives "0" for a pause and "NONE" when endtone does not resolve.
// utt_is_question throws item_not_found when there are no words; otherwise it looks past the last
// word's token for a token named "?". utt_type falls back to "s" only when a voice exists and does
// not list the type.
ORVANEL_HTS_FEATURE(word_gpos, { return unit_path(segment, "R:SylStructure.parent.parent.gpos"); })
ORVANEL_HTS_FEATURE(word_clitic, { return unit_path(segment, "R:SylStructure.parent.parent.clitic"); })
ORVANEL_HTS_FEATURE(word_break, { return unit_path(segment, "R:SylStructure.parent.parent.word_break"); })
ORVANEL_HTS_FEATURE(num_syls_in_word, { return unit_path(segment, "R:SylStructure.parent.parent.word_numsyls"); })
ORVANEL_HTS_FEATURE(word_pos_in_phrase_fw,
                    { return number_plus_one(segment, "R:SylStructure.parent.parent.pos_in_phrase"); })
ORVANEL_HTS_FEATURE(word_pos_in_phrase_bw, { return number_plus_one(segment, "R:SylStructure.parent.parent.words_out"); })
ORVANEL_HTS_FEATURE(num_content_words_in_phrase_before_this_word,
                    { return number_plus_one(segment, "R:SylStructure.parent.parent.content_words_in"); })
ORVANEL_HTS_FEATURE(num_content_words_in_phrase_after_this_word,
                    { return unit_path(segment, "R:SylStructure.parent.parent.content_words_out"); })
ORVANEL_HTS_FEATURE(dist_to_prev_content_word_in_phrase, { return content_word_distance(segment, false); })
ORVANEL_HTS_FEATURE(dist_to_next_content_word_in_phrase, { return content_word_distance(segment, true); })

ORVANEL_HTS_FEATURE(prev_word_gpos, {
    return two_paths(segment, "p.R:SylStructure.parent.parent.gpos", "R:SylStructure.parent.parent.R:Word.p.gpos",
                     zero());
})
ORVANEL_HTS_FEATURE(prev_word_clitic, {
    return two_paths(segment, "p.R:SylStructure.parent.parent.clitic", "R:SylStructure.parent.parent.R:Word.p.clitic",
                     zero());
})
ORVANEL_HTS_FEATURE(num_syls_in_prev_word, {
    return two_paths(segment, "p.R:SylStructure.parent.parent.word_numsyls",
                     "R:SylStructure.parent.parent.R:Word.p.word_numsyls", zero());
})
ORVANEL_HTS_FEATURE(next_word_gpos, {
    return two_paths(segment, "n.R:SylStructure.parent.parent.gpos", "R:SylStructure.parent.parent.R:Word.n.gpos",
                     zero());
})
ORVANEL_HTS_FEATURE(next_word_clitic, {
    return two_paths(segment, "n.R:SylStructure.parent.parent.clitic", "R:SylStructure.parent.parent.R:Word.n.clitic",
                     zero());
})
ORVANEL_HTS_FEATURE(next_word_break, {
    return two_paths(segment, "n.R:SylStructure.parent.parent.word_break",
                     "R:SylStructure.parent.parent.R:Word.n.word_break", zero());
})
ORVANEL_HTS_FEATURE(num_syls_in_next_word, {
    return two_paths(segment, "n.R:SylStructure.parent.parent.word_numsyls",
                     "R:SylStructure.parent.parent.R:Word.n.word_numsyls", zero());
})

ORVANEL_HTS_FEATURE(num_syls_in_phrase,
                    { return unit_path(segment, "R:SylStructure.parent.parent.R:Phrase.parent.phrase_numsyls"); })
ORVANEL_HTS_FEATURE(num_words_in_phrase,
                    { return unit_path(segment, "R:SylStructure.parent.parent.R:Phrase.parent.phrase_numwords"); })
ORVANEL_HTS_FEATURE(phrase_pos_in_utt_fw, {
    if (is_pause(segment)) return not_applicable();
    const item& phrase = phrase_of(segment);
    return count(steps_forward(*phrase.get_relation().head(), &phrase) + 1);
})
ORVANEL_HTS_FEATURE(phrase_pos_in_utt_bw, {
    if (is_pause(segment)) return not_applicable();
    return count(steps_forward(phrase_of(segment), nullptr));
})
ORVANEL_HTS_FEATURE(phrase_end_tone, {
    if (is_pause(segment)) return zero();
    return segment.eval("R:SylStructure.parent.parent.R:Phrase.parent.daughtern.R:SylStructure.daughtern.endtone",
                        value("NONE"));
})

ORVANEL_HTS_FEATURE(num_syls_in_prev_phrase, {
    return two_paths(segment, "p.R:SylStructure.parent.parent.R:Phrase.parent.phrase_numsyls",
                     "R:SylStructure.parent.parent.R:Phrase.parent.p.phrase_numsyls", zero());
})
ORVANEL_HTS_FEATURE(num_words_in_prev_phrase, {
    return two_paths(segment, "p.R:SylStructure.parent.parent.R:Phrase.parent.phrase_numwords",
                     "R:SylStructure.parent.parent.R:Phrase.parent.p.phrase_numwords", zero());
})
ORVANEL_HTS_FEATURE(num_syls_in_next_phrase, {
    return two_paths(segment, "n.R:SylStructure.parent.parent.R:Phrase.parent.phrase_numsyls",
                     "R:SylStructure.parent.parent.R:Phrase.parent.n.phrase_numsyls", zero());
})
ORVANEL_HTS_FEATURE(num_words_in_next_phrase, {
    return two_paths(segment, "n.R:SylStructure.parent.parent.R:Phrase.parent.phrase_numwords",
                     "R:SylStructure.parent.parent.R:Phrase.parent.n.phrase_numwords", zero());
})

ORVANEL_HTS_FEATURE(num_syls_in_utt, { return top_level_count(segment, "Syllable"); })
ORVANEL_HTS_FEATURE(num_words_in_utt, { return top_level_count(segment, "Word"); })
ORVANEL_HTS_FEATURE(num_phrases_in_utt, { return top_level_count(segment, "Phrase"); })
ORVANEL_HTS_FEATURE(utt_is_question, {
    const relation& words = segment.get_utterance().get_relation("Word");
    if (!words.tail()) throw item_not_found();
    const item& token = words.tail()->get_in_relation("TokStructure").get_parent();
    token.get_parent();
    return value(find_item_with_feature(token.next(), nullptr, "name", "?") ? "1" : "0");
})
ORVANEL_HTS_FEATURE(utt_type, {
    const utterance& utt = segment.get_utterance();
    const std::string& type = utt.get_type();
    if (utt.get_voice() && type != "s" && !utt.get_voice()->lists_utterance_type(type)) return value("s");
    return value(type);
})

}  // namespace

// Each call builds a new instance of every word, phrase and utterance feature defined above, in
// the order listed.
hts_feature_list make_word_phrase_and_utterance_features() {
    return {std::make_shared<hts_word_gpos>(),
            std::make_shared<hts_word_clitic>(),
            std::make_shared<hts_word_break>(),
            std::make_shared<hts_num_syls_in_word>(),
            std::make_shared<hts_word_pos_in_phrase_fw>(),
            std::make_shared<hts_word_pos_in_phrase_bw>(),
            std::make_shared<hts_num_content_words_in_phrase_before_this_word>(),
            std::make_shared<hts_num_content_words_in_phrase_after_this_word>(),
            std::make_shared<hts_dist_to_prev_content_word_in_phrase>(),
            std::make_shared<hts_dist_to_next_content_word_in_phrase>(),
            std::make_shared<hts_prev_word_gpos>(),
            std::make_shared<hts_prev_word_clitic>(),
            std::make_shared<hts_num_syls_in_prev_word>(),
            std::make_shared<hts_next_word_gpos>(),
            std::make_shared<hts_next_word_clitic>(),
            std::make_shared<hts_next_word_break>(),
            std::make_shared<hts_num_syls_in_next_word>(),
            std::make_shared<hts_num_syls_in_phrase>(),
            std::make_shared<hts_num_words_in_phrase>(),
            std::make_shared<hts_phrase_pos_in_utt_fw>(),
            std::make_shared<hts_phrase_pos_in_utt_bw>(),
            std::make_shared<hts_phrase_end_tone>(),
            std::make_shared<hts_num_syls_in_prev_phrase>(),
            std::make_shared<hts_num_words_in_prev_phrase>(),
            std::make_shared<hts_num_syls_in_next_phrase>(),
            std::make_shared<hts_num_words_in_next_phrase>(),
            std::make_shared<hts_num_syls_in_utt>(),
            std::make_shared<hts_num_words_in_utt>(),
            std::make_shared<hts_num_phrases_in_utt>(),
            std::make_shared<hts_utt_is_question>(),
            std::make_shared<hts_utt_type>()};
}

}  // namespace Orvanel
