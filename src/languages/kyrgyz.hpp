// The Kyrgyz language: "g2p.fst" for words, "lseq.fst" for words spelled
// letter by letter, and the "ext_" label features of the phoneme marks "r" and
// "j" (from the segment features "ph_ext_r" and "ph_ext_j").
#pragma once

#include <string>
#include <vector>

#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/kyrgyz_info.hpp"

namespace Orvanel {

class kyrgyz : public language {
public:
    explicit kyrgyz(const kyrgyz_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // lseq.fst when the word has "lseq" (whatever its value), else g2p.fst,
    // over the code points of "name"; empty when the transducer rejects them.
    std::vector<std::string> transcribe_word(const item& word) const override;

private:
    const kyrgyz_info* info_;
    fst g2p_fst_;
    fst lseq_fst_;
};

}  // namespace Orvanel
