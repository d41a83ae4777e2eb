/*
 * Kyrgyz front end. The constructor loads g2p.fst and lseq.fst, so if either cannot be opened,
 * construction throws. When the label builder can be extended, it also defines the "r" and "j"
 * extension features. Transcription is left to the shared letter-sequence helper.
 */
#include "languages/kyrgyz.hpp"

#include "languages/front_end_files.hpp"

namespace Orvanel {

kyrgyz::kyrgyz(const kyrgyz_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      lseq_fst_(load_language_fst(info, "lseq.fst")) {
    if (language_label_builder* labels = label_builder_to_extend()) {
        labels->define_ext_features("r");
        labels->define_ext_features("j");
    }
}

const language_info& kyrgyz::get_info() const { return *info_; }

std::vector<std::string> kyrgyz::transcribe_word(const item& word) const {
    return transcribe_with_letter_sequence(word, lseq_fst_, g2p_fst_);
}

}  // namespace Orvanel
