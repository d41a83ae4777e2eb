// The base language's word operations: a token's text becomes word items, a
// letter sequence or the spelled names of a character.
#include <utf8.h>

#include "language/language.hpp"
#include "language/transcoding.hpp"

namespace Orvanel {

using detail::translate_text;

// Every word item keeps two spellings: cname is the text passed through the normalisation
// transducer when one is set, and name is cname passed through the lower-casing transducer. A text
// that a transducer rejects becomes the empty text.
void language::append_word(item& token, const std::string& text) const {
    const std::string cname = normalisation_ ? translate_text(*normalisation_, text) : text;
    const std::string name = translate_text(lower_casing_, cname);
    item& word = token.append_child();
    word.set("name", name);
    word.set("cname", cname);
}

void language::make_word_items(item& token, const std::string& text) const { append_word(token, text); }

// append_word has just added the word, so get_last_child is that new item, and it is the one
// flagged lseq.
void language::make_letter_sequence_items(item& token, const std::string& text) const {
    append_word(token, text);
    token.get_last_child().set("lseq", true);
}

// Only the first code point is spelled, by its listed name or else by the whole text. Each
// configured spell tag that the token carries as a tag_ feature follows as a further input symbol.
// The transducer's output becomes the token's children, and its success is the result.
bool language::make_character_items(item& token, const std::string& text) const {
    auto position = text.begin();
    const std::uint32_t code_point = utf8::next(position, text.end());
    std::vector<std::string> input;
    const auto named = code_point_names_.find(code_point);
    input.push_back(named != code_point_names_.end() ? named->second : text);
    for (const std::string& tag : settings_.spell_tags.get())
        if (token.has_feature("tag_" + tag)) input.push_back(tag);
    return spelling_.translate(input.begin(), input.end(), fst::child_inserter(token));
}

}  // namespace Orvanel
