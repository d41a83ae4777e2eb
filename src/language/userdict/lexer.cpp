/*
 * Turns the code points of one rule file into tokens, one per call to next_token, which reads from
 * position_ and leaves it just past what it consumed. The cases are tried in a fixed order:
 * bracketed transcription, native-letter run, "\s"/"\e", ASCII letter run, punctuation, "/" forms,
 * blanks, line ends, comments, and finally single symbols. Because native letters come so early, a
 * character in the language's letter sets or the special characters loses its punctuation or
 * escape meaning. The special characters are read once, in the constructor, and are only read
 * after that.
 */
#include "language/userdict/lexer.hpp"

#include <string>

#include <utf8.h>

#include "core/path.hpp"
#include "core/settings_registry.hpp"
#include "core/string_property.hpp"
#include "language/language_info.hpp"

namespace Orvanel::userdict {

namespace {

constexpr std::uint32_t tab = 9;
constexpr std::uint32_t line_feed = 10;
constexpr std::uint32_t carriage_return = 13;
constexpr std::uint32_t blank = 32;

// A CR directly followed by LF is consumed as a single NEWLINE at 263.
bool is_line_end(std::uint32_t c) { return c == line_feed || c == carriage_return; }
bool is_blank(std::uint32_t c) { return c == blank || c == tab; }
bool is_ascii_letter(std::uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(std::uint32_t c) { return c >= '0' && c <= '9'; }
bool is_stress_digit(std::uint32_t c) { return c >= '1' && c <= '9'; }
// What a transcription in brackets may hold: visible ASCII other than "]".
bool is_x_sampa(std::uint32_t c) { return c >= 33 && c <= 126 && c != ']'; }
// Excludes the surrogate range 0xD800..0xDFFF and everything above 0x10FFFF, so a "#" number in
// either range does not become a code point.
bool is_valid_code_point(std::uint64_t n) { return n <= 0xD7FF || (n >= 0xE000 && n <= 0x10FFFF); }

// Returns SKIP for "not punctuation"; the caller tests for that value and never returns it from
// this path.
std::int32_t punctuation_type(std::uint32_t c) {
    switch (c) {
        case '&': return token_type::AND;
        case '(': return token_type::LPAREN;
        case ')': return token_type::RPAREN;
        case '*': return token_type::STAR;
        case '+': return token_type::PLUS;
        case ',': return token_type::COMMA;
        case ':': return token_type::COLON;
        case '=': return token_type::EQUALS;
        case '{': return token_type::LBRACE;
        case '}': return token_type::RBRACE;
        default: return token_type::SKIP;
    }
}

// The letter after "/" that selects a flag; SKIP means there is no flag and lets the "/" fall
// through.
std::int32_t flag_type(std::uint32_t c) {
    switch (c) {
        case 'u': return token_type::UNSTRESSED;
        case 'i': return token_type::INITIALISM;
        case 'f': return token_type::FOREIGN;
        case 'n': return token_type::NATIVE;
        default: return token_type::SKIP;
    }
}

// Builds a registry that holds only this one setting, loads the language's "language.conf" into
// it, and decodes the resulting UTF-8 text one code point at a time; the set drops duplicates.
std::set<std::uint32_t> read_special_characters(const language_info& info) {
    settings_registry registry;
    string_property special_chars("userdict.special_chars");
    registry.register_setting(special_chars);
    registry.load_settings_file(path_join(info.get_data_path(), "language.conf"));
    const std::string text = special_chars.get();
    std::set<std::uint32_t> characters;
    for (auto it = text.begin(); it != text.end();) characters.insert(utf8::next(it, text.end()));
    return characters;
}

}  // namespace

// special_ is declared after info_ and input_, so it is filled last, from the same info.
lexer::lexer(const language_info& info, std::span<const std::uint32_t> input)
    : info_(info), input_(input), special_(read_special_characters(info)) {}

// Membership in any one of the three sets is enough.
bool lexer::is_native_letter(std::uint32_t c) const {
    return info_.letters.count(c) || info_.extra_letters.count(c) || special_.count(c);
}

// Both callers check first that the code point at position_ belongs, so the run is never empty and
// position_ always moves forward.
template <class Predicate>
token lexer::take_run(std::int32_t type, Predicate belongs) {
    const std::size_t start = position_;
    std::size_t end = start;
    while (end < input_.size() && belongs(at(end))) ++end;
    position_ = end;
    return token{type, std::vector<std::uint32_t>(input_.begin() + static_cast<std::ptrdiff_t>(start),
                                                  input_.begin() + static_cast<std::ptrdiff_t>(end))};
}

std::optional<token> lexer::next_token() {
    const std::size_t size = input_.size();
    if (position_ >= size) return std::nullopt;
    const std::size_t start = position_;
    const std::uint32_t c = at(start);
    const bool has_next = start + 1 < size;
    token result;

    // A transcription in brackets; the closing "]" may be missing.
    if (c == '[' && has_next && is_x_sampa(at(start + 1))) {
        // The token text leaves out both the "[" and any "]": "[a:]" gives "a:", and a "["
        // followed by a non-X-SAMPA character goes on to the later cases.
        std::size_t end = start + 1;
        while (end < size && is_x_sampa(at(end))) ++end;
        result.type = token_type::X_SAMPA;
        result.text.assign(input_.begin() + static_cast<std::ptrdiff_t>(start + 1),
                           input_.begin() + static_cast<std::ptrdiff_t>(end));
        // At the end of the input, or before any other character, no "]" is consumed; "[a:" at the
        // end gives "a:" and position_ equal to the size.
        position_ = end < size && at(end) == ']' ? end + 1 : end;
        return result;
    }

    // Tested before "\", the ASCII letters and the punctuation, so a listed character always joins
    // a native-letter run.
    if (is_native_letter(c))
        return take_run(token_type::NATIVE_LETTERS, [this](std::uint32_t x) { return is_native_letter(x); });

    // Both marks carry no text; a "\" before any other character falls through and becomes a
    // one-character SYM.
    if (c == '\\' && has_next && (at(start + 1) == 's' || at(start + 1) == 'e')) {
        result.type = at(start + 1) == 's' ? token_type::WORD_LIST_START : token_type::WORD_LIST_END;
        position_ = start + 2;
        return result;
    }

    if (is_ascii_letter(c)) return take_run(token_type::ENGLISH_LETTERS, is_ascii_letter);

    if (const std::int32_t type = punctuation_type(c); type != token_type::SKIP) {
        result.type = type;
        position_ = start + 1;
        return result;
    }

    // "/2" gives text "2", "/-3" gives "-3", "/u" gives UNSTRESSED; "/0" or "/-x" match none of
    // these and leave "/" to become a SYM.
    if (c == '/' && has_next) {
        const std::uint32_t n = at(start + 1);
        if (is_stress_digit(n)) {
            result.type = token_type::STRESSED_SYL_NUMBER;
            result.text = {n};
            position_ = start + 2;
            return result;
        }
        if (n == '-' && start + 2 < size && is_stress_digit(at(start + 2))) {
            result.type = token_type::STRESSED_SYL_NUMBER;
            result.text = {'-', at(start + 2)};
            position_ = start + 3;
            return result;
        }
        if (const std::int32_t type = flag_type(n); type != token_type::SKIP) {
            result.type = type;
            position_ = start + 2;
            return result;
        }
    }

    // All the blanks are consumed either way, so SKIP still advances. "a b" yields SPACE, while "a
    // \n", "  a" and "a ;c" yield SKIP.
    if (is_blank(c)) {
        std::size_t end = start + 1;
        while (end < size && is_blank(at(end))) ++end;
        position_ = end;
        // Blanks separate two elements of a line; at a line's start, before its
        // end or before a comment they are nothing.
        const bool separates = start > 0 && !is_line_end(at(start - 1)) && end < size && !is_line_end(at(end)) &&
                               at(end) != ';';
        result.type = separates ? token_type::SPACE : token_type::SKIP;
        return result;
    }

    if (is_line_end(c)) {
        position_ = c == carriage_return && has_next && at(start + 1) == line_feed ? start + 2 : start + 1;
        result.type = token_type::NEWLINE;
        return result;
    }

    // The comment stops before the line end, so the line still gets its NEWLINE.
    if (c == ';') {
        std::size_t end = start + 1;
        while (end < size && !is_line_end(at(end))) ++end;
        position_ = end;
        result.type = token_type::SKIP;
        return result;
    }

    result.type = token_type::SYM;
    if (c == '#' && has_next && is_digit(at(start + 1))) {
        // "#" and a decimal number stands for that code point; a number that is
        // not one leaves its first digit.
        std::size_t end = start + 1;
        std::uint64_t number = 0;
        bool valid = true;
        // Every digit is consumed, even after the number becomes invalid. Accumulation stops once
        // the value passes 0x10FFFF, so the 64-bit value cannot overflow. Example: "#99999999"
        // consumes all eight digits and yields "9".
        for (; end < size && is_digit(at(end)); ++end) {
            if (valid) {
                number = number * 10 + (at(end) - '0');
                if (number > 0x10FFFF) valid = false;
            }
        }
        result.text = {valid && is_valid_code_point(number) ? static_cast<std::uint32_t>(number) : at(start + 1)};
        position_ = end;
    } else if (c == '#' && has_next) {
        result.text = {at(start + 1)};
        position_ = start + 2;
    } else {
        result.text = {c};
        position_ = start + 1;
    }
    return result;
}

}  // namespace Orvanel::userdict
