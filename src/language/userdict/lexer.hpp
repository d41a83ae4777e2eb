// The lexer of user-dictionary rule files: turns the code points of one file
// into the tokens of the rule grammar and of the word-list sections.
//
// Letters are the language's letters, its word characters and the special
// characters that its "language.conf" lists under "userdict.special_chars";
// runs of them are native letters, which wins over every meaning the same
// character would otherwise have (except the opening "[" of a transcription).
//
// Threads: a lexer belongs to one compilation; it only reads the language's
// description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace Orvanel {
class language_info;
}

namespace Orvanel::userdict {

// Token types; the grammar's terminals are 1 to 21, and its end-of-input symbol
// shares the number of the skip token.
namespace token_type {
constexpr std::int32_t WORD_LIST_START = -2;  // "\s"
constexpr std::int32_t WORD_LIST_END = -1;    // "\e"
constexpr std::int32_t SKIP = 0;              // blanks that separate nothing, comments
constexpr std::int32_t END_OF_INPUT = 0;
constexpr std::int32_t NEWLINE = 1;
constexpr std::int32_t EQUALS = 2;
constexpr std::int32_t SPACE = 3;
constexpr std::int32_t STAR = 4;
constexpr std::int32_t COLON = 5;
constexpr std::int32_t AND = 6;
constexpr std::int32_t LPAREN = 7;
constexpr std::int32_t RPAREN = 8;
constexpr std::int32_t LBRACE = 9;
constexpr std::int32_t RBRACE = 10;
constexpr std::int32_t COMMA = 11;
constexpr std::int32_t NATIVE_LETTERS = 12;
constexpr std::int32_t ENGLISH_LETTERS = 13;
constexpr std::int32_t SYM = 14;
constexpr std::int32_t PLUS = 15;
constexpr std::int32_t STRESSED_SYL_NUMBER = 16;
constexpr std::int32_t UNSTRESSED = 17;
constexpr std::int32_t INITIALISM = 18;
constexpr std::int32_t FOREIGN = 19;
constexpr std::int32_t NATIVE = 20;
constexpr std::int32_t X_SAMPA = 21;
}  // namespace token_type

struct token {
    std::int32_t type = token_type::SKIP;
    // The letters of a letter run, the one code point of a symbol, the digit
    // (with its minus sign) of a stressed syllable number, the characters of a
    // transcription; empty for the others.
    std::vector<std::uint32_t> text;

    bool operator==(const token&) const = default;
};

class lexer {
public:
    // Reads the special characters from the "language.conf" of the info's data
    // folder (none when it cannot be opened); an empty data folder raises
    // std::invalid_argument "Empty path component". The input is borrowed and
    // must outlive the lexer.
    lexer(const language_info& info, std::span<const std::uint32_t> input);

    // The next token, or none at the end of the input.
    std::optional<token> next_token();

    const std::set<std::uint32_t>& get_special_characters() const noexcept { return special_; }

private:
    bool is_native_letter(std::uint32_t c) const;
    // The longest run of code points from the position on that belong, as a token of the type.
    template <class Predicate>
    token take_run(std::int32_t type, Predicate belongs);
    std::uint32_t at(std::size_t i) const { return input_[i]; }

    const language_info& info_;
    std::span<const std::uint32_t> input_;
    std::size_t position_ = 0;
    std::set<std::uint32_t> special_;
};

}  // namespace Orvanel::userdict
