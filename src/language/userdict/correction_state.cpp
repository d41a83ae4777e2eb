/*
 * Turns the values that a pass copies from token text into word items under the tokens.
 * token_cursor yields a start mark, each decoded code point and an end mark for every token in
 * turn. copy_current adds the code points to output, and on the end mark has flush_word write the
 * built word under the token and reset_word clear it.
 */
#include "language/userdict/correction_state.hpp"

#include <memory>

#include <utf8.h>

#include "language/language.hpp"
#include "language/language_info.hpp"

namespace Orvanel::userdict {

void token_cursor::set_item(item& token) {
    text_ = token.get_name();
    item_ = &token;
    position_ = 0;
    current_ = start_of_token_mark;
}

// For the text "ab" the values after set_item run: start mark, 'a' at position 1, 'b' at position
// 2, end mark, then the next token's start mark.
void token_cursor::advance() {
    if (!item_) return;
    if (current_ == end_of_token_mark) {
        next_token();
    } else if (position_ >= text_.size()) {
        current_ = end_of_token_mark;
    } else {
        auto it = text_.cbegin() + static_cast<std::ptrdiff_t>(position_);
        // utf8::next decodes one code point and moves the iterator past its bytes, so position_
        // stays a byte offset into text_.
        current_ = utf8::next(it, text_.cend());
        position_ = static_cast<std::size_t>(it - text_.cbegin());
    }
}

void token_cursor::next_token() {
    if (item* following = item_->next()) {
        set_item(*following);
        return;
    }
    for (item* parent = item_->get_parent().next(); parent; parent = parent->next()) {
        if (item* first = parent->first_child()) {
            set_item(*first);
            return;
        }
    }
    item_ = nullptr;
    text_.clear();
    position_ = 0;
    current_ = start_of_token_mark;
}

void correction_state::copy_current() {
    const std::uint32_t current = cursor_.get_current();
    if (current == end_of_token_mark) {
        // The flush comes before advance because flush_word writes under cursor_.get_item(), which
        // advance moves to the next token. The reset comes after the flush because it clears the
        // output that flush_word reads.
        flush_word();
        reset_word();
    } else if (current != start_of_token_mark) {
        output.push_back(current);
    }
    cursor_.advance();
}

void correction_state::flush_word() {
    // An unchanged word is left to the token's own items.
    if (!changed || output.empty()) return;
    if (!cursor_.get_item()) throw item_not_found();
    const std::string text = to_utf8(output);
    item& token = *cursor_.get_item();
    token.set("userdict", true);
    const language* target = &language_;
    std::shared_ptr<language> second;
    if (foreign) {
        // A foreign word falls back to the primary language when there is no second one.
        second = language_.get_second_language();
        if (second) target = second.get();
    }
    token.set("lang", target->get_info().get_name());
    if (initialism) {
        target->make_letter_sequence_items(token, text);
        return;
    }
    target->make_word_items(token, text);
    item& word = token.get_last_child();
    if (stress.kind != stress_pattern::none_given) word.set("stress_pattern", stress);
    if (!transcription.empty()) word.set("userdict_transcription", transcription);
}

void correction_state::reset_word() {
    output.clear();
    transcription.clear();
    stress = stress_pattern{};
    initialism = false;
    foreign = false;
    changed = false;
}

}  // namespace Orvanel::userdict
