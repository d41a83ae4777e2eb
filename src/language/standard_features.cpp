// The language-independent feature functions that every language registers:
// positions and counts of segments, syllables, words and phrases, break
// levels, the vowel of a syllable and its phonetic properties, the stress
// pattern of a word and the type of the utterance. Each evaluation walks the
// utterance afresh and changes nothing; the walks along sibling and relation
// lists always stop at the end of the list, also when the relations are
// inconsistent.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/item.hpp"
#include "core/utterance.hpp"
#include "language/language.hpp"

namespace Orvanel {

namespace {

// Every count feature returns its number through this narrowing to unsigned int.
value count_value(std::size_t n) { return value(static_cast<unsigned int>(n)); }

// Siblings before the item (the first child has 0).
std::size_t index_of(const item& i) {
    std::size_t n = 0;
    for (const item* p = i.prev(); p; p = p->prev()) ++n;
    return n;
}

// Siblings after the item (the last child has 0).
std::size_t index_from_end(const item& i) {
    std::size_t n = 0;
    for (const item* p = i.next(); p; p = p->next()) ++n;
    return n;
}

// Walks the next links from the first child, so a leaf gives 0.
std::size_t child_count(const item& i) {
    std::size_t n = 0;
    for (const item* c = i.first_child(); c; c = c->next()) ++n;
    return n;
}

// Steps along next links from first until target, or to the end of the list
// when target is never met.
std::size_t steps(const item* first, const item* target) {
    // In a list a-b-c-d, steps(a, c) is 2, steps(a, a) is 0 and steps(a, nullptr) is 3, the steps
    // to the end of the list.
    std::size_t n = 0;
    for (const item* p = first; p && p != target; p = p->next()) ++n;
    return n;
}

// The syllable's item in "SylStructure", reached through its "Syllable" item.
const item& syllable_structure(const item& i) {
    return i.get_in_relation("Syllable").get_in_relation("SylStructure");
}

// The first child of the syllable structure item whose "ph_vc" is "+", or null.
const item* syllable_vowel(const item& structure) {
    return find_item_with_feature(structure.first_child(), nullptr, "ph_vc", "+");
}

// The phrase of the syllable: the parent of its word's "Phrase" item.
const item& syllable_phrase(const item& i) {
    const item& word = i.get_in_relation("SylStructure").get_parent();
    return word.get_in_relation("Phrase").get_parent();
}

const item& first_syllable_of(const item& phrase) {
    // Goes from the phrase's first word, through that word's first syllable in SylStructure, to
    // that syllable's item in the Syllable relation, so that the steps and counts below follow
    // Syllable next links.
    return phrase.get_first_child().get_in_relation("SylStructure").get_first_child().get_in_relation("Syllable");
}

const item& last_syllable_of(const item& phrase) {
    // The mirror of first_syllable_of: the last word, then its last syllable, taken into the
    // Syllable relation.
    return phrase.get_last_child().get_in_relation("SylStructure").get_last_child().get_in_relation("Syllable");
}

// Takes an item of any relation to its Word item, then to that word's Phrase item, whose parent is
// the phrase.
const item& word_phrase_item(const item& i) { return i.get_in_relation("Word").get_in_relation("Phrase"); }

const value& zero_text() {
    // One shared "0" text, returned when no vowel or no stress is found.
    static const value zero("0");
    return zero;
}

// The phoneme feature of the named phoneme in the phoneme set of the language
// that owns the item's utterance.
value phoneme_feature(const item& i, const std::string& phoneme_name, const std::string& feature) {
    // A null language pointer and a language of another type both leave owner null, and the
    // evaluation then raises logic_error.
    const auto* owner = dynamic_cast<const language*>(i.get_utterance().get_language().get());
    if (!owner) throw std::logic_error("The utterance has no phoneme set");
    return value(owner->get_phoneme_set().get_phoneme(phoneme_name).get_feature(feature));
}

// The common base of the macro-made features, whose names are fixed in their default constructors
// rather than built from a phoneme feature or flag.
class fixed_function : public feature_function {
protected:
    using feature_function::feature_function;
};

// Each use defines a final class whose default constructor passes the feature name and whose eval
// is the given brace block, so every such feature is constructed without arguments.
#define ORVANEL_FEATURE(class_name, feature_name, body)                               \
    class class_name final : public fixed_function {                                   \
    public:                                                                             \
        class_name() : fixed_function(feature_name) {}                                  \
        value eval(const item& i) const override body                                   \
    };

// pos_in_syl counts the segments before this one in its syllable, and pos_in_syl_bw counts those
// after it. In s-t-a-r, the a gives 2 and 1.
ORVANEL_FEATURE(feat_pos_in_syl, "pos_in_syl", {
    const item& s = i.get_in_relation("Segment").get_in_relation("SylStructure");
    s.get_parent();
    return count_value(index_of(s));
})

ORVANEL_FEATURE(feat_pos_in_syl_bw, "pos_in_syl_bw", {
    const item& s = i.get_in_relation("Segment").get_in_relation("SylStructure");
    s.get_parent();
    return count_value(index_from_end(s));
})

ORVANEL_FEATURE(feat_syl_numphones, "syl_numphones", { return count_value(child_count(syllable_structure(i))); })

ORVANEL_FEATURE(feat_pos_in_word, "pos_in_word", {
    const item& s = syllable_structure(i);
    s.get_parent();
    return count_value(index_of(s));
})

ORVANEL_FEATURE(feat_pos_in_word_bw, "pos_in_word_bw", {
    const item& s = syllable_structure(i);
    s.get_parent();
    return count_value(index_from_end(s));
})

ORVANEL_FEATURE(feat_seg_pos_in_word, "seg_pos_in_word", {
    const item& s = i.get_in_relation("Transcription");
    s.get_parent();
    return count_value(index_of(s));
})

ORVANEL_FEATURE(feat_seg_pos_in_word_bw, "seg_pos_in_word_bw", {
    const item& s = i.get_in_relation("Transcription");
    s.get_parent();
    return count_value(index_from_end(s));
})

ORVANEL_FEATURE(feat_word_numsyls, "word_numsyls", {
    return count_value(child_count(i.get_in_relation("Word").get_in_relation("SylStructure")));
})

ORVANEL_FEATURE(feat_syl_onset_size, "syl_onsetsize", {
    const item& s = syllable_structure(i);
    const item* vowel = syllable_vowel(s);
    return count_value(vowel ? steps(s.first_child(), vowel) : child_count(s));
})

ORVANEL_FEATURE(feat_syl_coda_size, "syl_codasize", {
    const item& s = syllable_structure(i);
    const item* vowel = syllable_vowel(s);
    return count_value(vowel ? index_from_end(*vowel) : child_count(s));
})

ORVANEL_FEATURE(feat_syl_in, "syl_in", {
    const item& phrase = syllable_phrase(i);
    return count_value(steps(&first_syllable_of(phrase), &i.get_in_relation("Syllable")));
})

ORVANEL_FEATURE(feat_syl_out, "syl_out", {
    const item& phrase = syllable_phrase(i);
    const item& last = last_syllable_of(phrase);
    return count_value(steps(&i.get_in_relation("Syllable"), &last));
})

ORVANEL_FEATURE(feat_ssyl_in, "ssyl_in", {
    const item& phrase = syllable_phrase(i);
    return count_value(
        count_items_with_feature(&first_syllable_of(phrase), &i.get_in_relation("Syllable"), "stress", "1"));
})

ORVANEL_FEATURE(feat_ssyl_out, "ssyl_out", {
    const item& phrase = syllable_phrase(i);
    const item& last = last_syllable_of(phrase);
    return count_value(count_items_with_feature(i.get_in_relation("Syllable").next(), last.next(), "stress", "1"));
})

ORVANEL_FEATURE(feat_asyl_in, "asyl_in", {
    const item& phrase = syllable_phrase(i);
    return count_value(
        count_items_with_feature(&first_syllable_of(phrase), &i.get_in_relation("Syllable"), "accented", "1"));
})

ORVANEL_FEATURE(feat_asyl_out, "asyl_out", {
    const item& phrase = syllable_phrase(i);
    const item& last = last_syllable_of(phrase);
    return count_value(count_items_with_feature(i.get_in_relation("Syllable").next(), last.next(), "accented", "1"));
})

ORVANEL_FEATURE(feat_syl_vowel, "syl_vowel", {
    const item* vowel = syllable_vowel(syllable_structure(i));
    if (!vowel) return zero_text();
    return vowel->get("name");
})

ORVANEL_FEATURE(feat_pos_in_phrase, "pos_in_phrase", {
    const item& w = word_phrase_item(i);
    w.get_parent();
    return count_value(index_of(w));
})

ORVANEL_FEATURE(feat_words_out, "words_out", {
    const item& w = word_phrase_item(i);
    w.get_parent();
    return count_value(index_from_end(w));
})

ORVANEL_FEATURE(feat_content_words_in, "content_words_in", {
    const item& w = word_phrase_item(i);
    const item& phrase = w.get_parent();
    return count_value(count_items_with_feature(phrase.first_child(), &w, "gpos", "content"));
})

ORVANEL_FEATURE(feat_content_words_out, "content_words_out", {
    const item& w = word_phrase_item(i);
    w.get_parent();
    return count_value(count_items_with_feature(w.next(), nullptr, "gpos", "content"));
})

ORVANEL_FEATURE(feat_phrase_numwords, "phrase_numwords", {
    return count_value(child_count(i.get_in_relation("Phrase")));
})

ORVANEL_FEATURE(feat_phrase_numsyls, "phrase_numsyls", {
    const item& phrase = i.get_in_relation("Phrase");
    const item& first = first_syllable_of(phrase);
    const item& last = last_syllable_of(phrase);
    return count_value(steps(&first, last.next()));
})

ORVANEL_FEATURE(feat_phrases_in, "phrases_in", {
    const item& phrase = i.get_in_relation("Phrase");
    return count_value(steps(phrase.get_relation().head(), &phrase));
})

ORVANEL_FEATURE(feat_phrases_out, "phrases_out", { return count_value(index_from_end(i.get_in_relation("Phrase"))); })

ORVANEL_FEATURE(feat_syl_break, "syl_break", {
    if (!i.get_in_relation("Syllable").next()) return value(4u);
    const item& s = i.get_in_relation("SylStructure");
    if (s.next()) return value(0u);
    return value(s.get_parent().get_in_relation("Phrase").next() ? 1u : 3u);
})

ORVANEL_FEATURE(feat_word_break, "word_break", {
    if (!i.get_in_relation("Word").next()) return value(4u);
    return value(i.get_in_relation("Phrase").next() ? 1u : 3u);
})

ORVANEL_FEATURE(feat_syl_pos_type, "syl_pos_type", {
    const item& s = i.get_in_relation("SylStructure");
    if (s.next()) return value(s.prev() ? "mid" : "initial");
    return value(s.prev() ? "final" : "single");
})

ORVANEL_FEATURE(feat_word_stress_pattern, "word_stress_pattern", {
    const value& own = i.get("stress_pattern", true);
    if (!own.empty()) return own;
    const item& in_token = i.get_in_relation("TokStructure");
    if (in_token.prev() || in_token.next()) return value(stress_pattern());
    const value& token_pattern = in_token.get_parent().get("stress_pattern", true);
    if (!token_pattern.empty()) return token_pattern;
    return value(stress_pattern());
})

ORVANEL_FEATURE(feat_syl_stressed_prosody_tag, "syl_stressed_prosody_tag", {
    if (i.eval("stress", zero_text()).as<std::string>() == "0") return zero_text();
    return i.eval("R:SylStructure.parent.prosody_tag", zero_text());
})

ORVANEL_FEATURE(feat_utt_type, "utt_type", { return value(i.get_relation().get_utterance().get_type()); })

#undef ORVANEL_FEATURE

class phoneme_feature_function final : public feature_function {
public:
    // ph_<feature> is the named feature of the phoneme that carries the item's Segment name,
    // looked up in the phoneme set of the utterance's language.
    explicit phoneme_feature_function(std::string feature)
        : feature_function("ph_" + feature), feature_(std::move(feature)) {}
    value eval(const item& i) const override {
        return phoneme_feature(i, i.get_in_relation("Segment").get_name(), feature_);
    }

private:
    std::string feature_;
};

class syl_vowel_feature_function final : public feature_function {
public:
    explicit syl_vowel_feature_function(std::string feature)
        : feature_function("syl_vowel_" + feature), feature_(std::move(feature)) {}
    // syl_vowel_<feature> does the same lookup for the syllable's first vowel, and gives the text
    // "0" when the syllable has none.
    value eval(const item& i) const override {
        const item* vowel = syllable_vowel(syllable_structure(i));
        if (!vowel) return zero_text();
        return phoneme_feature(i, vowel->get_name(), feature_);
    }

private:
    std::string feature_;
};

class feat_syl_vowel_ph_flag final : public feature_function {
public:
    explicit feat_syl_vowel_ph_flag(const std::string& flag)
        : feature_function("syl_vowel_ph_flag_" + flag), flag_feature_("ph_flag_" + flag) {}
    // Evaluates the vowel item's own ph_flag_<flag> feature through item::eval rather than through
    // the phoneme set.
    value eval(const item& i) const override {
        const item* vowel = syllable_vowel(syllable_structure(i));
        if (!vowel) return zero_text();
        return vowel->eval(flag_feature_);
    }

private:
    std::string flag_feature_;
};

}  // namespace

// The phoneme set's feature names and the configured flags, as they stand when this runs, decide
// which per-feature functions are registered. Each name adds one ph_ function and one syl_vowel_
// function, and each flag adds one syl_vowel_ph_flag_ function.
void language::register_standard_features() {
    for (const std::string& feature : phonemes_.get_feature_names()) {
        register_feature_function(std::make_shared<phoneme_feature_function>(feature));
        register_feature_function(std::make_shared<syl_vowel_feature_function>(feature));
    }
    register_feature_function(std::make_shared<feat_pos_in_syl>());
    register_feature_function(std::make_shared<feat_pos_in_syl_bw>());
    // syl_numphones counts the children of the syllable's SylStructure item, so s-t-a-r gives 4.
    register_feature_function(std::make_shared<feat_syl_numphones>());
    // pos_in_word counts the syllables before this one among its SylStructure siblings in the
    // word; pos_in_word_bw counts those after it.
    register_feature_function(std::make_shared<feat_pos_in_word>());
    // syl_pos_type is single when the syllable has no sibling in its word, initial or final when a
    // sibling lies on one side only, and mid when siblings lie on both sides.
    register_feature_function(std::make_shared<feat_syl_pos_type>());
    register_feature_function(std::make_shared<feat_pos_in_word_bw>());
    // seg_pos_in_word and seg_pos_in_word_bw count the item's Transcription siblings, so they
    // place a segment within the word's transcription rather than within a syllable.
    register_feature_function(std::make_shared<feat_seg_pos_in_word>());
    register_feature_function(std::make_shared<feat_seg_pos_in_word_bw>());
    // word_numsyls counts the children of the word's SylStructure item.
    register_feature_function(std::make_shared<feat_word_numsyls>());
    // syl_in counts the Syllable next links from the phrase's first syllable to this one, so the
    // fourth syllable of a phrase gives 3. If this syllable is never met, the count runs on to the
    // end of the list.
    register_feature_function(std::make_shared<feat_syl_in>());
    // syl_out counts the steps from this syllable to the phrase's last syllable, so a phrase-final
    // syllable gives 0.
    register_feature_function(std::make_shared<feat_syl_out>());
    // ssyl_in counts the syllables with stress "1" from the phrase's first syllable up to this
    // one, which is the end of the range.
    register_feature_function(std::make_shared<feat_ssyl_in>());
    // ssyl_out starts after this syllable and ends at the successor of the phrase's last syllable,
    // so the last syllable is counted and this one is not. For a phrase-final syllable both ends
    // coincide, and the count is 0.
    register_feature_function(std::make_shared<feat_ssyl_out>());
    // asyl_in and asyl_out count the same ranges as ssyl_in and ssyl_out, but for accented "1".
    register_feature_function(std::make_shared<feat_asyl_in>());
    register_feature_function(std::make_shared<feat_asyl_out>());
    // syl_vowel is the name of the first syllable child whose ph_vc is "+", or the text "0".
    register_feature_function(std::make_shared<feat_syl_vowel>());
    for (const std::string& flag : settings_.ph_flags.get())
        register_feature_function(std::make_shared<feat_syl_vowel_ph_flag>(flag));
    // pos_in_phrase counts the words before the word within its phrase; words_out counts those
    // after it.
    register_feature_function(std::make_shared<feat_pos_in_phrase>());
    register_feature_function(std::make_shared<feat_words_out>());
    // content_words_in counts the words with gpos content from the phrase's first word up to this
    // word, which ends the range. content_words_out starts after the word and runs to the end of
    // its phrase.
    register_feature_function(std::make_shared<feat_content_words_in>());
    register_feature_function(std::make_shared<feat_content_words_out>());
    // phrase_numsyls counts the steps from the phrase's first syllable to the one after its last,
    // which covers both ends. Two words of 2 and 3 syllables give 5.
    register_feature_function(std::make_shared<feat_phrase_numsyls>());
    // phrase_numwords counts the children of the item's Phrase item.
    register_feature_function(std::make_shared<feat_phrase_numwords>());
    // syl_break is 4 for the last syllable of the Syllable relation and 0 inside a word. For a
    // word-final syllable it is 1 when its word has a next word in the phrase, and 3 when that
    // word ends the phrase.
    register_feature_function(std::make_shared<feat_syl_break>());
    // word_break is 4 for the last word in Word; otherwise it is 1 or 3, depending on whether the
    // word has a next word in its phrase.
    register_feature_function(std::make_shared<feat_word_break>());
    // word_stress_pattern is the word's own stress_pattern when that is set. A word that shares
    // its token with other words gets the default pattern. The only word of a token takes the
    // token's pattern when there is one, and the default otherwise.
    register_feature_function(std::make_shared<feat_word_stress_pattern>());
    // phrases_in counts the steps from the head of the Phrase relation to this phrase; phrases_out
    // counts the phrases after it.
    register_feature_function(std::make_shared<feat_phrases_in>());
    register_feature_function(std::make_shared<feat_phrases_out>());
    // syl_codasize counts the segments after the first vowel. A syllable with no vowel counts all
    // its segments, as syl_onsetsize also does, so s-t-r gives 3 for both.
    register_feature_function(std::make_shared<feat_syl_coda_size>());
    // syl_onsetsize counts the segments before the first vowel: 3 for s-t-r-a-p, whose coda size
    // is 1.
    register_feature_function(std::make_shared<feat_syl_onset_size>());
    // utt_type is the type of the utterance that owns the item's relation.
    register_feature_function(std::make_shared<feat_utt_type>());
    // syl_stressed_prosody_tag is "0" when stress evaluates to "0", the value also passed as the
    // default. Otherwise it is the prosody_tag of the syllable's word in SylStructure, with "0" as
    // the default.
    register_feature_function(std::make_shared<feat_syl_stressed_prosody_tag>());
}

}  // namespace Orvanel
