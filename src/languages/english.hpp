// The English language. A word is transcribed from the first source that
// knows it: a letter-by-letter reading, the optional "g2p.fst", the
// pronunciation dictionary "cmulex.fst", and last the letter-to-sound rules
// "cmulex.lts". After syllabification three passes correct "the" and "a",
// expand the contractions "'s", "'d", "'ll" and "'ve", and give every syllable
// its accent and end tone from "accents.dt" and "tones.dt".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/dtree.hpp"
#include "core/fst.hpp"
#include "core/lts_rules.hpp"
#include "language/feature_function.hpp"
#include "language/language.hpp"
#include "languages/english_info.hpp"

namespace Orvanel {

class english : public language {
public:
    explicit english(const english_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // "point" for the decimal separator ".", "percent", "plus" and "minus" for
    // the signs; nothing for any other symbol.
    void make_number_symbol_items(item& token, const std::string& symbol, const std::string& symbol_class) const override;
    std::vector<std::string> transcribe_word(const item& word) const override;
    // correct_articles, expand_contractions, assign_accents_and_tones.
    void apply_post_lexical_rules(utterance& utt) const override;

    // "the" before a vowel ends in "iy"; a phrase-final or spelled "a" is a
    // stressed "ey".
    static void correct_articles(utterance& utt);
    // "ax" before the last segment of "'d", "'ll", "'ve" and of "'s" after a
    // sibilant; "'s" after a vowel or a voiced sound becomes "z".
    static void expand_contractions(utterance& utt);
    // "accented" and "endtone" of every syllable from the two trees.
    void assign_accents_and_tones(utterance& utt) const;

private:
    const english_info* info_;
    fst cmulex_fst_;
    lts_rules cmulex_lts_;
    fst lseq_fst_;
    std::unique_ptr<dtree::node> accents_dt_;
    std::unique_ptr<dtree::node> tones_dt_;
    std::unique_ptr<fst> g2p_fst_;
};

// "1" on a syllable that ends a question ("syl_break" 3 or 4, a "?" token
// after its token) unless the utterance begins with "why", "which" or a word
// whose "gpos" is "wp"; "0" otherwise.
class feat_syl_in_question : public feature_function {
public:
    feat_syl_in_question() : feature_function("syl_in_question") {}
    value eval(const item& syllable) const override;
};

}  // namespace Orvanel
