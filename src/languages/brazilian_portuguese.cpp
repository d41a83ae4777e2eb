/*
 * Builds the Brazilian Portuguese front end over two required transducers and one optional one,
 * and adds its own word and utterance passes to the shared language pipeline. postprocess_word
 * marks a closing one-letter word as spelled. The post-lexical pass first tags and retunes
 * homographs phrase by phrase, then stresses question words. Retuning reads the syllables and
 * segments under each word, so it needs them already built.
 */
#include "languages/brazilian_portuguese.hpp"

#include "core/utterance.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

namespace {

std::string text(const item& i, const char* name) { return i.get(name).as<std::string>(); }

// The stressed vowel's name after the homograph tag.
std::string retuned_vowel(const std::string& tag, const std::string& vowel) {
    // Example: tag "H2" with "o" gives "oo", and "H1" with "oo" gives "o"; any other tag, or a
    // vowel outside these pairs, comes back unchanged.
    if (tag == "H1") {
        if (vowel == "ee") return "e";
        if (vowel == "oo") return "o";
    } else if (tag == "H2") {
        if (vowel == "e") return "ee";
        if (vowel == "o") return "oo";
    }
    return vowel;
}

}  // namespace

// A missing homographs.fst leaves the pointer null, and resolve_homographs then does nothing.
brazilian_portuguese::brazilian_portuguese(const brazilian_portuguese_info& info,
                                           const language_components& components)
    : language(info, components),
      info_(&info),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      lseq_fst_(load_language_fst(info, "lseq.fst")),
      homographs_fst_(load_optional_language_fst(info, "homographs.fst")) {}

const language_info& brazilian_portuguese::get_info() const { return *info_; }

std::vector<std::string> brazilian_portuguese::transcribe_word(const item& word) const {
    return transcribe_with_letter_sequence(word, lseq_fst_, g2p_fst_);
}

void brazilian_portuguese::postprocess_word(item& word) const {
    const item& in_phrase = word.get_in_relation("Phrase");
    const std::string& name = word.get_name();
    // Only the phrase's last word can change.
    if (in_phrase.next()) return;
    const item& token = word.get_in_relation("TokStructure").get_parent();
    if (!token.has_feature("one-letter")) return;
    // Example: a phrase ending in the one-letter token "e" passes here and the word becomes
    // spelled, while one ending in "x" returns; a word with no previous word always passes.
    if (in_phrase.prev() && name != "e" && name != "o") return;
    word.set("gpos", "content");
    word.set("lseq", true);
}

void brazilian_portuguese::apply_post_lexical_rules(utterance& utt) const {
    resolve_homographs(utt);
    stress_question_words(utt);
}

void brazilian_portuguese::resolve_homographs(utterance& utt) const {
    if (!homographs_fst_) return;
    for (item* phrase = utt.get_relation("Phrase").head(); phrase; phrase = phrase->next()) {
        // The tags read below are written into each word's "homograph" feature by this call, over
        // the phrase's words from the first to the end of the list.
        homographs_fst_->translate(phrase->first_child(), nullptr,
                                   fst::feature_setter("homograph", phrase->first_child()));
        for (item* word = phrase->first_child(); word; word = word->next()) {
            const std::string tag = text(*word, "homograph");
            if (tag == "H0") continue;
            item& structure = word->get_in_relation("SylStructure");
            // Walking from the last syllable back means the last syllable with stress "1" is the
            // one retuned; a word with none is left alone.
            for (item* syllable = structure.last_child(); syllable; syllable = syllable->prev()) {
                if (text(*syllable, "stress") != "1") continue;
                for (item* segment = syllable->first_child(); segment; segment = segment->next()) {
                    if (segment->eval("ph_vc").as<std::string>() != "+") continue;
                    // Only the first segment with "ph_vc" "+" is renamed, and both breaks end the
                    // search, so at most one vowel per word changes.
                    segment->set("name", retuned_vowel(tag, segment->get_name()));
                    break;
                }
                break;
            }
        }
    }
}

void stress_question_words(utterance& utt) {
    if (utt.get_type() != "whq") return;
    for (item* word = utt.get_relation("SylStructure").head(); word; word = word->next()) {
        if (text(*word, "gpos") != "whw") continue;
        const std::string& name = word->get_name();
        if (name == "que" || name == "como") word->get_first_child().set("stress", "1");
    }
}

}  // namespace Orvanel
