/*
 * Carries out the steps of user-dictionary correction rules on a correction_state, one after
 * another. Steps that match text, such as substrings and token starts and ends, copy values from
 * the cursor to the output; deletions and symbols skip values, and insertions add new ones. The
 * other steps set the word's stress, flags or transcription, and most of them mark the state
 * changed. A word break flushes the word built so far and starts the next, and a rule joins its
 * steps' keys and descriptions in order.
 */
#include "language/userdict/correction.hpp"

#include <iterator>
#include <stdexcept>

#include <utf8.h>

#include "language/language.hpp"
#include "language/language_info.hpp"
#include "language/userdict/correction_state.hpp"

namespace Orvanel::userdict {

namespace {

// These are the two boundary values that enclose the token text on the cursor.
bool is_mark(std::uint32_t value) { return value == start_of_token_mark || value == end_of_token_mark; }

// One value of the token text skipped; a boundary cannot be skipped.
void skip_one(correction_state& state) {
    // A deletion or symbol that reaches a token boundary raises logic_error instead of moving past
    // it.
    if (is_mark(state.get_cursor().get_current())) throw std::logic_error("Nothing to delete");
    state.get_cursor().advance();
    state.changed = true;
}

}  // namespace

// utf8::append raises on a value that is not a valid code point.
void append_utf8(code_points::const_iterator first, code_points::const_iterator last, std::string& text) {
    for (; first != last; ++first) utf8::append(*first, std::back_inserter(text));
}

std::string to_utf8(const code_points& values) {
    std::string text;
    append_utf8(values.begin(), values.end(), text);
    return text;
}

void substring::apply(correction_state& state) const {
    // Copies as many values as the substring holds, moving the cursor once for each.
    for (std::size_t i = 0; i < text_.size(); ++i) state.copy_current();
}

std::string substring::describe() const { return "(Substring " + to_utf8(get_text()) + ")"; }

void deletion::apply(correction_state& state) const {
    for (std::size_t i = 0; i < get_text().size(); ++i) skip_one(state);
}

std::string deletion::describe() const { return "(Delete " + to_utf8(get_text()) + ")"; }

void insertion::apply(correction_state& state) const {
    // Inserted values go straight to the output, and the cursor does not move.
    state.output.insert(state.output.end(), text_.begin(), text_.end());
    state.changed = true;
}

std::string insertion::describe() const { return "(Insert " + to_utf8(text_) + ")"; }

void symbol::apply(correction_state& state) const { skip_one(state); }

std::string symbol::describe() const { return "(Symbol " + to_utf8({character_}) + ")"; }

void empty_string::apply(correction_state&) const {}

void stress_mark::apply(correction_state& state) const {
    const language_info& info = state.get_language().get_info();
    if (!info.accepts_stress_marks()) return;
    // The vowels already in the output are the syllables before the mark, so the mark stresses the
    // next one. Output "ka", with one vowel, sets syllable 2.
    std::uint32_t vowels = 0;
    for (std::uint32_t value : state.output)
        if (info.vowels.count(value)) ++vowels;
    // A syllable beyond the 32nd cannot be marked and leaves the pattern as it was.
    if (vowels < 32) state.stress.set(static_cast<int>(vowels) + 1);
    // Only a pattern whose kind ends up stressed_given marks the state changed.
    if (state.stress.kind == stress_pattern::stressed_given) state.changed = true;
}

void stressed_syl_number::apply(correction_state& state) const {
    state.stress.set(number_);
    state.changed = true;
}

std::string stressed_syl_number::describe() const {
    return "(StressSyllable " + std::to_string(number_) + ")\n";
}

void unstressed_flag::apply(correction_state& state) const {
    state.stress = stress_pattern{stress_pattern::unstressed, 0, 0};
    state.changed = true;
}

void initialism_flag::apply(correction_state& state) const {
    state.initialism = true;
    state.changed = true;
}

void foreign_flag::apply(correction_state& state) const {
    state.foreign = true;
    state.changed = true;
}

void native_flag::apply(correction_state& state) const {
    state.foreign = false;
    state.changed = true;
}

// changed is set both before flush_word and after reset_word. It is therefore true when the word
// is flushed, and it stays true for the following word whatever reset_word does.
void word_break::apply(correction_state& state) const {
    state.changed = true;
    state.flush_word();
    state.reset_word();
    state.changed = true;
}

void start_of_token::apply(correction_state& state) const { state.copy_current(); }

void end_of_token::apply(correction_state& state) const { state.copy_current(); }

void word_transcription::apply(correction_state& state) const {
    state.transcription = text_;
    state.changed = true;
}

code_points rule::key() const {
    code_points values;
    for (const auto& step : steps) {
        const code_points part = step->key();
        values.insert(values.end(), part.begin(), part.end());
    }
    return values;
}

std::string rule::describe() const {
    std::string text;
    for (const auto& step : steps) {
        std::string part = step->describe();
        // A stressed_syl_number description ends in a newline, which is cut so the parts join on
        // one line, giving for example "(Substring ab) (StressSyllable 2)".
        if (!part.empty() && part.back() == '\n') part.pop_back();
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

}  // namespace Orvanel::userdict
