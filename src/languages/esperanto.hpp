// The Esperanto language: token texts are lower-cased and then untransliterated
// ("untranslit.fst" turns the x- and h-systems into the accented letters), words
// go through "g2p.fst", and every word is stressed on its penultimate syllable.
#pragma once

#include <string>
#include <vector>

#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/esperanto_info.hpp"

namespace Orvanel {

class esperanto : public language {
public:
    explicit esperanto(const esperanto_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // One word whose "name" is the untransliterated lower-case text (empty when
    // a transducer rejects it).
    void make_word_items(item& token, const std::string& text) const override;
    // One word per symbol that "spell.fst" writes for each untransliterated letter.
    void make_letter_sequence_items(item& token, const std::string& text) const override;
    // g2p.fst over the code points of "name"; "lseq" is not looked at.
    std::vector<std::string> transcribe_word(const item& word) const override;
    // Stresses the penultimate syllable of every word of "SylStructure" (the
    // only one of a one-syllable word).
    void apply_post_lexical_rules(utterance& utt) const override;

private:
    // The untransliterated letters of the lower-cased text.
    std::vector<std::string> letters_of(const std::string& text) const;

    const esperanto_info* info_;
    fst g2p_fst_;
    fst untranslit_fst_;
};

}  // namespace Orvanel
