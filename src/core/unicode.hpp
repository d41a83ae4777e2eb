// Text utilities over UTF-8 strings, driven by the built-in character table.
// Malformed UTF-8 raises utfcpp's own exceptions (utf8::not_enough_room,
// utf8::invalid_utf8, utf8::invalid_code_point). All functions are pure and may
// be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace Orvanel {

struct code_point_record {
    std::uint32_t code_point;
    std::uint32_t category;  // two ASCII letters, first in the lowest byte
    std::uint32_t upper;
    std::uint32_t lower;
    std::uint32_t properties;
};

namespace unicode_property {
constexpr std::uint32_t white_space = 0x01;
constexpr std::uint32_t dash = 0x02;
constexpr std::uint32_t quotation_mark = 0x04;
constexpr std::uint32_t lowercase = 0x08;
constexpr std::uint32_t uppercase = 0x10;
constexpr std::uint32_t alphabetic = 0x20;
constexpr std::uint32_t terminal_punctuation = 0x40;
constexpr std::uint32_t sentence_terminal = 0x80;
}  // namespace unicode_property

extern const code_point_record code_point_map[];
extern const std::size_t code_point_map_size;

// The record of a code point, or nullptr when the table has none.
const code_point_record* find_code_point(std::uint32_t cp) noexcept;

std::uint32_t to_upper_code_point(std::uint32_t cp) noexcept;
std::uint32_t to_lower_code_point(std::uint32_t cp) noexcept;
bool is_unicode_space(std::uint32_t cp) noexcept;

// Iterates the code points of a UTF-8 string.
class utf8_string_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::uint32_t*;
    using reference = std::uint32_t;

    utf8_string_iterator() = default;
    utf8_string_iterator(std::string::const_iterator pos, std::string::const_iterator begin,
                         std::string::const_iterator end);

    std::uint32_t operator*() const { return code_point_; }
    utf8_string_iterator& operator++();
    utf8_string_iterator operator++(int) {
        auto copy = *this;
        ++*this;
        return copy;
    }
    bool operator==(const utf8_string_iterator& other) const { return start_ == other.start_; }
    bool operator!=(const utf8_string_iterator& other) const { return start_ != other.start_; }

    // Where the current code point starts and where the next one starts.
    std::string::const_iterator base() const { return start_; }
    std::string::const_iterator next_base() const { return next_; }

private:
    void decode();

    std::uint32_t code_point_ = 0;
    std::string::const_iterator start_{};
    std::string::const_iterator next_{};
    std::string::const_iterator begin_{};
    std::string::const_iterator end_{};
};

utf8_string_iterator utf8_string_begin(const std::string& s);
utf8_string_iterator utf8_string_end(const std::string& s);

// Case-insensitive ordering of the engine's names: code point by code point
// through the simple lower-case mapping, a proper prefix first.
bool unicode_iless(const std::string& a, const std::string& b);

struct unicode_iless_compare {
    bool operator()(const std::string& a, const std::string& b) const { return unicode_iless(a, b); }
};

// True when a and b are equivalent under unicode_iless.
bool unicode_iequal(const std::string& a, const std::string& b);

std::string trim_unicode_space(const std::string& s);

// The maximal runs of code points other than the separator.
class utf8_tokenizer {
public:
    class iterator {
    public:
        iterator() = default;
        const std::string& operator*() const { return token_; }
        const std::string* operator->() const { return &token_; }
        iterator& operator++() {
            advance();
            return *this;
        }
        void advance();
        bool operator!=(const iterator& other) const;
        bool operator==(const iterator& other) const { return !(*this != other); }

    private:
        friend class utf8_tokenizer;
        utf8_string_iterator token_start_;
        utf8_string_iterator token_end_;
        utf8_string_iterator text_end_;
        std::string token_;
        std::uint32_t separator_ = 0;
    };

    utf8_tokenizer(std::string text, std::uint32_t separator)
        : text_(std::move(text)), separator_(separator) {}

    iterator begin() const;
    iterator end() const;

private:
    std::string text_;
    std::uint32_t separator_;
};

bool starts_with(const std::string& text, const std::string& prefix);
bool ends_with(const std::string& text, const std::string& suffix);
bool is_single_code_point(const std::string& text);
// Appends one text per code point; on malformed UTF-8 raises the decoder's
// error and leaves out unchanged.
void split_into_code_points(const std::string& text, std::vector<std::string>& out);
std::string uint_to_string(std::uint32_t n);

}  // namespace Orvanel
