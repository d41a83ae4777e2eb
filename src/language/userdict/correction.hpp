// The steps that user-dictionary rules are made of. A rule rewrites the text of
// tokens: it copies letters (substring), removes them (deletion, symbol), adds
// letters (insertion), breaks a token into words, marks stress, flags a word
// as an initialism, foreign or native, or gives it a ready transcription.
// Every step knows the values it consumes from the token text (its key), how
// to act on a correction_state, and a one-line description for diagnostics.
//
// Two values outside Unicode mark token boundaries in keys and in the working
// state: start_of_token_mark before a token's first code point and
// end_of_token_mark after its last.
//
// Threads: steps are immutable once built and may be shared by any number of
// rules and read from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvanel::userdict {

class correction_state;

constexpr std::uint32_t start_of_token_mark = 0x110000;
constexpr std::uint32_t end_of_token_mark = 0x110001;

using code_points = std::vector<std::uint32_t>;

// Appends the UTF-8 form of the code points to the text; a value above 0x10FFFF
// or in the surrogate range raises utf8::invalid_code_point.
void append_utf8(code_points::const_iterator first, code_points::const_iterator last, std::string& text);
// The UTF-8 form of the code points, as above.
std::string to_utf8(const code_points& values);

class correction {
public:
    virtual ~correction() = default;
    // The values the step consumes from the token text; none by default.
    virtual code_points key() const { return {}; }
    virtual void apply(correction_state& state) const = 0;
    virtual std::string describe() const = 0;
};

// Copies its letters from the token text as they are.
class substring : public correction {
public:
    explicit substring(code_points text) : text_(std::move(text)) {}
    const code_points& get_text() const noexcept { return text_; }
    code_points key() const override { return text_; }
    void apply(correction_state& state) const override;
    std::string describe() const override;

private:
    code_points text_;
};

// Skips its letters in the token text; "Nothing to delete" (std::logic_error)
// when the cursor stands on a token boundary.
class deletion : public substring {
public:
    using substring::substring;
    void apply(correction_state& state) const override;
    std::string describe() const override;
};

// Adds its letters to the word being built.
class insertion : public correction {
public:
    explicit insertion(code_points text) : text_(std::move(text)) {}
    const code_points& get_text() const noexcept { return text_; }
    void apply(correction_state& state) const override;
    std::string describe() const override;

private:
    code_points text_;
};

// A token made of one symbol character: the character is skipped like a deletion.
class symbol : public correction {
public:
    explicit symbol(std::uint32_t character) : character_(character) {}
    std::uint32_t get_character() const noexcept { return character_; }
    code_points key() const override { return {character_}; }
    void apply(correction_state& state) const override;
    std::string describe() const override;

private:
    std::uint32_t character_;
};

// An empty element of a set: does nothing.
class empty_string : public correction {
public:
    void apply(correction_state& state) const override;
    std::string describe() const override { return "EmptyString"; }
};

// "+": stresses the syllable of the next vowel written, in languages that take
// stress marks.
class stress_mark : public correction {
public:
    void apply(correction_state& state) const override;
    std::string describe() const override { return "StressMark"; }
};

// Stresses syllable n: counted from the start for 1..9, from the end for -9..-1.
class stressed_syl_number : public correction {
public:
    explicit stressed_syl_number(std::int32_t number) : number_(number) {}
    std::int32_t get_number() const noexcept { return number_; }
    void apply(correction_state& state) const override;
    std::string describe() const override;

private:
    std::int32_t number_;
};

class unstressed_flag : public correction {
public:
    void apply(correction_state& state) const override;
    std::string describe() const override { return "Unstressed"; }
};

class initialism_flag : public correction {
public:
    void apply(correction_state& state) const override;
    std::string describe() const override { return "Initialism"; }
};

class foreign_flag : public correction {
public:
    void apply(correction_state& state) const override;
    std::string describe() const override { return "Foreign"; }
};

class native_flag : public correction {
public:
    void apply(correction_state& state) const override;
    std::string describe() const override { return "Native"; }
};

// Ends the word being built inside the token; what follows is a word of its own.
class word_break : public correction {
public:
    void apply(correction_state& state) const override;
    std::string describe() const override { return "WordBreak"; }
};

class start_of_token : public correction {
public:
    code_points key() const override { return {start_of_token_mark}; }
    void apply(correction_state& state) const override;
    std::string describe() const override { return "StartOfToken"; }
};

class end_of_token : public correction {
public:
    code_points key() const override { return {end_of_token_mark}; }
    void apply(correction_state& state) const override;
    std::string describe() const override { return "EndOfToken"; }
};

// Gives the word a ready X-SAMPA transcription (UTF-8).
class word_transcription : public correction {
public:
    explicit word_transcription(std::string text) : text_(std::move(text)) {}
    const std::string& get_text() const noexcept { return text_; }
    void apply(correction_state& state) const override;
    std::string describe() const override { return "(Transcription " + text_ + ")"; }

private:
    std::string text_;
};

// One dictionary entry: its steps in order, shared with other rules.
struct rule {
    std::vector<std::shared_ptr<const correction>> steps;

    // The concatenation of the steps' keys.
    code_points key() const;
    // The steps' descriptions on one line, separated by blanks.
    std::string describe() const;
};

// The alternatives that one rule line stands for.
using rule_list = std::vector<rule>;

}  // namespace Orvanel::userdict
