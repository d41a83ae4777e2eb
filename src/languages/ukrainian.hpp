// The Ukrainian language: one untransliterated word per token, and a word's
// stress from the first source that knows it: a letter-by-letter reading, the
// optional "stress_marks.fst", "stress.fst", the stress automaton "stress.fsm"
// (which capitalises the stressed vowel for "g2p.fst"), or none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/fsm.hpp"
#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/ukrainian_info.hpp"

namespace Orvanel {

class ukrainian : public language {
public:
    explicit ukrainian(const ukrainian_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // One word named by the lower-cased, untransliterated text (empty when a
    // transducer rejects it).
    void make_word_items(item& token, const std::string& text) const override;
    // A word marked "lseq", or a single letter alone in its phrase, is spelled;
    // others take the first stress source that accepts them.
    std::vector<std::string> transcribe_word(const item& word) const override;
    // Stresses the one-syllable words.
    void apply_post_lexical_rules(utterance& utt) const override;

private:
    const ukrainian_info* info_;
    fst g2p_fst_;
    fst untranslit_fst_;
    fst lseq_fst_;
    fst stress_fst_;
    fsm stress_fsm_;
    std::unique_ptr<fst> stress_marks_fst_;
};

}  // namespace Orvanel
