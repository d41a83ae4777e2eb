/*
 * Loads the transducers and the stress automaton named in the data folder. make_word_items names
 * one word per token; transcribe_word tries the stress sources in order of preference, and each of
 * them hands its stressed letters to the same "g2p.fst". apply_post_lexical_rules runs once the
 * words are transcribed.
 */
#include "languages/ukrainian.hpp"

#include <iterator>

#include "core/path.hpp"
#include "core/unicode.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

ukrainian::ukrainian(const ukrainian_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      untranslit_fst_(load_language_fst(info, "untranslit.fst")),
      lseq_fst_(load_language_fst(info, "lseq.fst")),
      stress_fst_(load_language_fst(info, "stress.fst")),
      stress_fsm_(path_join(info.get_data_path(), "stress.fsm")),
      stress_marks_fst_(load_optional_language_fst(info, "stress_marks.fst")) {}

const language_info& ukrainian::get_info() const { return *info_; }

void ukrainian::make_word_items(item& token, const std::string& text) const {
    std::string name;
    for (const auto& letter : untransliterated_letters(get_lower_casing_transducer(), untranslit_fst_, text))
        name += letter;
    token.append_child().set("name", name);
}

std::vector<std::string> ukrainian::transcribe_word(const item& word) const {
    const std::string& name = word.get_name();
    const item& in_phrase = word.get_in_relation("Phrase");
    // Example: a phrase holding only a one-code-point word is spelled through lseq.fst, while the
    // same letter next to other words goes through the stress sources.
    if (word.has_feature("lseq") || (is_single_code_point(name) && !in_phrase.prev() && !in_phrase.next()))
        return translate_letters(lseq_fst_, name);
    std::vector<std::string> letters;
    split_into_code_points(name, letters);
    std::vector<std::string> phonemes;
    if (stress_marks_fst_ && translate_in_two_steps(*stress_marks_fst_, letters, g2p_fst_, phonemes)) return phonemes;
    if (translate_in_two_steps(stress_fst_, letters, g2p_fst_, phonemes)) return phonemes;
    // The automaton yields a stressed spelling or nothing; on nothing, the plain letters go to
    // g2p.fst without stress.
    if (const auto stressed = stress_by_automaton(stress_fsm_, name)) {
        g2p_fst_.translate(stressed->begin(), stressed->end(), std::back_inserter(phonemes));
        return phonemes;
    }
    return translate_symbols(g2p_fst_, letters);
}

void ukrainian::apply_post_lexical_rules(utterance& utt) const { stress_monosyllables(utt); }

}  // namespace Orvanel
