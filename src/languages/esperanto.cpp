/*
 * Builds Esperanto words from token text and transcribes them. letters_of lower-cases and
 * untransliterates the text once, and both word building and spelling start from that letter list,
 * so both see the same letters. Transcription reads only the word's "name" through g2p.fst. The
 * post-lexical pass then sets stress on the syllables of "SylStructure".
 */
#include "languages/esperanto.hpp"

#include "core/utterance.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

// Both transducers load through load_language_fst, so a g2p.fst or untranslit.fst that cannot be
// opened or is malformed makes construction throw.
esperanto::esperanto(const esperanto_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      untranslit_fst_(load_language_fst(info, "untranslit.fst")) {}

const language_info& esperanto::get_info() const { return *info_; }

std::vector<std::string> esperanto::letters_of(const std::string& text) const {
    return untransliterated_letters(get_lower_casing_transducer(), untranslit_fst_, text);
}

void esperanto::make_word_items(item& token, const std::string& text) const {
    std::string name;
    for (const auto& letter : letters_of(text)) name += letter;
    token.append_child().set("name", name);
}

void esperanto::make_letter_sequence_items(item& token, const std::string& text) const {
    for (const auto& letter : letters_of(text)) {
        // translate takes an iterator range, so the pointer to one letter and the pointer past it
        // form a one-symbol input. Each letter is spelled on its own and appends its output as
        // children of token.
        const std::string* one = &letter;
        get_spelling_transducer().translate(one, one + 1, fst::child_inserter(token));
    }
}

std::vector<std::string> esperanto::transcribe_word(const item& word) const {
    return translate_letters(g2p_fst_, word.get_name());
}

void esperanto::apply_post_lexical_rules(utterance& utt) const {
    for (item* word = utt.get_relation("SylStructure").head(); word; word = word->next()) {
        // With three syllables the middle one gets "1"; with one syllable, prev is null and that
        // syllable gets it. get_last_child is called unchecked, so each word needs a syllable.
        item& last = word->get_last_child();
        (last.prev() ? *last.prev() : last).set("stress", "1");
    }
}

}  // namespace Orvanel
