// The Tatar language: two grapheme-to-phoneme transducers, "g2p.fst" for
// utterances that carry the auxiliary reference and "g2p_p.fst" for all
// others, and "lseq.fst" for words spelled letter by letter.
#pragma once

#include <string>
#include <vector>

#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/tatar_info.hpp"

namespace Orvanel {

class tatar : public language {
public:
    explicit tatar(const tatar_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    std::vector<std::string> transcribe_word(const item& word) const override;

private:
    const tatar_info* info_;
    fst g2p_fst_;
    fst g2p_p_fst_;
    fst lseq_fst_;
};

}  // namespace Orvanel
