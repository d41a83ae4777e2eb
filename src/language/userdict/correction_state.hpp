// The working state on which the steps of user-dictionary rules act while a
// pass walks over an utterance's tokens: the reading position in the tokens
// (token_cursor) and the word being built from the current token.
//
// A pass starts the cursor on the first token item with set_item and ends when
// the cursor's item is null. Tokens are items with a parent: the cursor moves
// from a token to its next sibling, and from the last child of one parent to
// the first child of the next parent that has children.
//
// Threads: a state belongs to one pass on one thread; it changes the items of
// the utterance it walks and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/item.hpp"
#include "core/value.hpp"
#include "language/userdict/correction.hpp"

namespace Orvanel {
class language;
}

namespace Orvanel::userdict {

class token_cursor {
public:
    // Starts on the item's text before its first code point. An item without a
    // "name" raises feature_not_found, a "name" that is not text std::bad_cast.
    void set_item(item& token);
    // The next value: the first code point after the start mark, each code
    // point in turn, the end mark after the last, then the next token's start
    // mark. Nothing once the tokens are exhausted. Malformed UTF-8 in the text
    // raises utfcpp's errors.
    void advance();
    // Moves to the next token: the next sibling, else the first child of the
    // first following sibling of the parent that has children, else nothing.
    // A token without a next sibling and without a parent raises item_not_found.
    void next_token();

    item* get_item() const noexcept { return item_; }
    const std::string& get_text() const noexcept { return text_; }
    std::size_t get_position() const noexcept { return position_; }
    std::uint32_t get_current() const noexcept { return current_; }

private:
    item* item_ = nullptr;
    // A copy of the token's "name": the token's features may change while its
    // words are made.
    std::string text_;
    std::size_t position_ = 0;
    std::uint32_t current_ = start_of_token_mark;
};

class correction_state {
public:
    explicit correction_state(const language& lang) : language_(lang) {}

    // The start mark only advances; the end mark emits the word, resets it and
    // moves to the next token; any other value is added to the word.
    void copy_current();
    // When the word has been changed and is not empty: marks the token
    // "userdict", names its language in "lang" and appends the word items
    // under it (a letter sequence for an initialism; otherwise words whose last
    // gets "stress_pattern" and "userdict_transcription" when they are given).
    // The word is left as it was.
    void flush_word();
    // Clears the word, its stress, flags and transcription.
    void reset_word();

    const language& get_language() const noexcept { return language_; }
    token_cursor& get_cursor() noexcept { return cursor_; }
    const token_cursor& get_cursor() const noexcept { return cursor_; }

    code_points output;
    bool changed = false;
    stress_pattern stress;
    bool initialism = false;
    bool foreign = false;
    std::string transcription;

private:
    const language& language_;
    token_cursor cursor_;
};

}  // namespace Orvanel::userdict
