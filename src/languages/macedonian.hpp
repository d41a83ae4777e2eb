// The Macedonian language: "g2p.fst" for words, "lseq.fst" for words spelled
// letter by letter, and the optional "stress_marks.fst", which marks the
// stress of the words it knows before g2p.fst reads them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/macedonian_info.hpp"

namespace Orvanel {

class macedonian : public language {
public:
    explicit macedonian(const macedonian_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // lseq.fst for words with "lseq"; else g2p.fst over the output of
    // stress_marks.fst when that accepts the name (no second try with the
    // plain letters), otherwise over the name's code points.
    std::vector<std::string> transcribe_word(const item& word) const override;

private:
    const macedonian_info* info_;
    fst g2p_fst_;
    fst lseq_fst_;
    std::unique_ptr<fst> stress_marks_fst_;
};

}  // namespace Orvanel
