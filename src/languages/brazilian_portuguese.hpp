// The Brazilian Portuguese language: "g2p.fst" for words, "lseq.fst" for words
// spelled letter by letter, a one-letter word at the end of a phrase read as a
// spelled content word, and two post-lexical passes: the optional
// "homographs.fst" tags the words of each phrase so that the stressed vowel of
// a homograph is opened ("H2": e -> ee, o -> oo) or closed ("H1": ee -> e,
// oo -> o), and in wh-questions the question words "que" and "como" are stressed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/brazilian_portuguese_info.hpp"

namespace Orvanel {

class brazilian_portuguese : public language {
public:
    explicit brazilian_portuguese(const brazilian_portuguese_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // lseq.fst when the word has "lseq" (whatever its value), else g2p.fst.
    std::vector<std::string> transcribe_word(const item& word) const override;
    // The last word of a phrase whose token is "one-letter" becomes a spelled
    // content word: always when it is the phrase's only word, else only "e" and "o".
    void postprocess_word(item& word) const override;
    // resolve_homographs, then stress_question_words.
    void apply_post_lexical_rules(utterance& utt) const override;

    void resolve_homographs(utterance& utt) const;

private:
    const brazilian_portuguese_info* info_;
    fst g2p_fst_;
    fst lseq_fst_;
    std::unique_ptr<fst> homographs_fst_;
};

// In a "whq" utterance, stresses the first syllable of "que" and "como" when
// they are question words ("gpos" "whw").
void stress_question_words(utterance& utt);

}  // namespace Orvanel
