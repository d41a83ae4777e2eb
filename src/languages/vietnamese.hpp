// The Vietnamese language: a data-only language whose word step joins a
// token with the first tokens of the following token groups into one
// hyphenated word, as long as the token dictionary "tokdict.fst" knows the
// '+'-joined syllables, or none of the syllables is a dictionary word itself.
#pragma once

#include <string>

#include "core/fst.hpp"
#include "languages/data_only_language.hpp"
#include "languages/vietnamese_info.hpp"

namespace Orvanel {

class vietnamese : public data_only_language {
public:
    explicit vietnamese(const vietnamese_info& info, const language_components& components = {});

    const language_info& get_info() const override;
    // Joins the token with the following joinable tokens (which are removed,
    // their groups dissolved into the token's group) and appends one word.
    void make_word_items(item& token, const std::string& text) const override;
    // Whether tokdict.fst accepts the letters of the text (after the
    // normalisation transducer when there is one), as they are or lower-cased.
    bool is_dictionary_word(const std::string& text) const;

private:
    const vietnamese_info* info_;
    fst tokdict_fst_;
};

// The first token of the next token group when the token ends its own group
// and that first token has "pos" "word"; null otherwise.
item* next_joinable_token(item& token);

// Removes the joined token, moves the other tokens of its group to the end of
// the previous group (as copies) and removes the group.
void merge_token_group(item& token);

}  // namespace Orvanel
