/*
 * Builds Tatar from three transducers in its data folder. Each word goes through the
 * letter-sequence helper, with the grapheme-to-phoneme transducer chosen per utterance.
 */
#include "languages/tatar.hpp"

#include "core/utterance.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

tatar::tatar(const tatar_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      g2p_p_fst_(load_language_fst(info, "g2p_p.fst")),
      lseq_fst_(load_language_fst(info, "lseq.fst")) {}

const language_info& tatar::get_info() const { return *info_; }

std::vector<std::string> tatar::transcribe_word(const item& word) const {
    // Decided for each word by whether its utterance has the auxiliary reference set.
    const fst& g2p = word.get_utterance().get_aux_ref() ? g2p_fst_ : g2p_p_fst_;
    return transcribe_with_letter_sequence(word, lseq_fst_, g2p);
}

}  // namespace Orvanel
