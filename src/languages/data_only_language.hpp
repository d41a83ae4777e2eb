// The language whose every rule comes from transducers of its folder: the
// required "g2p.fst" (letters to phonemes) and "lseq.fst" (letter-by-letter
// reading), and the optional "g2g.fst" (letters to letters for plain words),
// "lex.fst" (an exception lexicon), "csplit.fst" with "cg2p.fst" (compound
// splitting, tried only after the lexicon), "sl_lex.fst" (a second lexicon) and
// "gg2g.fst" (rewrites runs of words of a phrase). A missing optional file
// leaves its step out; a malformed one fails the language.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/fst.hpp"
#include "language/language.hpp"
#include "languages/data_only_language_info.hpp"

namespace Orvanel {

class data_only_language : public language {
public:
    explicit data_only_language(const data_only_language_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // lseq.fst for words marked "lseq"; otherwise, over the letters of "name"
    // (or "cname" with "g2p.case"), g2g.fst for plain word tokens, then the
    // first of lex.fst, csplit.fst + cg2p.fst, sl_lex.fst and g2p.fst that
    // accepts. Empty when none does.
    std::vector<std::string> transcribe_word(const item& word) const override;
    // Renames each run of word-token words of every phrase through gg2g.fst;
    // std::runtime_error "Gg2g word count mismatch" when it gives fewer names
    // than the run has words.
    void rewrite_phrase_words(utterance& utt) const override;

private:
    const data_only_language_info* info_;
    fst g2p_fst_;
    fst lseq_fst_;
    std::unique_ptr<fst> g2g_fst_;
    std::unique_ptr<fst> lex_fst_;
    std::unique_ptr<fst> gg2g_fst_;
    std::unique_ptr<fst> csplit_fst_;
    std::unique_ptr<fst> cg2p_fst_;
    std::unique_ptr<fst> sl_lex_fst_;
};

// Whether the word's token in "TokStructure" has "pos" "word": item_not_found
// when the word has no token there, feature_not_found when the token has no "pos".
bool is_word_token(const item& word);

// The first item from first along next links, up to end, for which
// is_word_token holds; end when there is none.
const item* find_word_token_word(const item* first, const item* end);

}  // namespace Orvanel
