/*
 * Looks code points up in the built-in table for case mapping and white space, and builds
 * iteration, case-insensitive comparison, trimming, tokenizing and splitting on utfcpp's decoder.
 * utf8_string_iterator decodes one code point ahead, keeping where it starts and where the next
 * one starts; the tokenizer's iterator moves three of those over the tokenizer's own copy of the
 * text, so the tokenizer must outlive its iterators. Code points missing from the table map to
 * themselves and are not white space.
 */
#include "core/unicode.hpp"

#include <algorithm>
#include <iterator>
#include <locale>
#include <sstream>

#include <utf8.h>

namespace Orvanel {

const code_point_record* find_code_point(std::uint32_t cp) noexcept {
    const code_point_record* first = code_point_map;
    const code_point_record* last = code_point_map + code_point_map_size;
    // lower_bound needs code_point_map sorted ascending by code_point; it returns the first entry
    // not below cp, hence the exact-match check next.
    const auto* found = std::lower_bound(first, last, cp, [](const code_point_record& r, std::uint32_t c) {
        return r.code_point < c;
    });
    if (found == last || found->code_point != cp) return nullptr;
    return found;
}

std::uint32_t to_upper_code_point(std::uint32_t cp) noexcept {
    const auto* r = find_code_point(cp);
    return r ? r->upper : cp;
}

std::uint32_t to_lower_code_point(std::uint32_t cp) noexcept {
    const auto* r = find_code_point(cp);
    return r ? r->lower : cp;
}

bool is_unicode_space(std::uint32_t cp) noexcept {
    const auto* r = find_code_point(cp);
    return r && (r->properties & unicode_property::white_space);
}

utf8_string_iterator::utf8_string_iterator(std::string::const_iterator pos, std::string::const_iterator begin,
                                           std::string::const_iterator end)
    : start_(pos), next_(pos), begin_(begin), end_(end) {
    decode();
}

void utf8_string_iterator::decode() {
    // At the end the code point reads as 0 and next_ stays at end_.
    if (start_ == end_) {
        next_ = end_;
        code_point_ = 0;
        return;
    }
    auto it = start_;
    // utf8::next throws on malformed input, so building or incrementing an iterator can throw.
    code_point_ = utf8::next(it, end_);
    next_ = it;
}

utf8_string_iterator& utf8_string_iterator::operator++() {
    start_ = next_;
    decode();
    return *this;
}

utf8_string_iterator utf8_string_begin(const std::string& s) { return {s.begin(), s.begin(), s.end()}; }

// Iterators compare by start_ alone, so only iterators over the same string may be compared.
utf8_string_iterator utf8_string_end(const std::string& s) { return {s.end(), s.begin(), s.end()}; }

namespace {

// -1, 0 or 1 as a orders before, with or after b.
int unicode_icompare(const std::string& a, const std::string& b) {
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() && ib != b.end()) {
        std::uint32_t ca = to_lower_code_point(utf8::next(ia, a.end()));
        std::uint32_t cb = to_lower_code_point(utf8::next(ib, b.end()));
        // Lowered code points are compared as numbers, not as bytes.
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // A proper prefix orders first: "ab" before "abc"; "Voice" and "voice" compare equal.
    if (ia == a.end() && ib != b.end()) return -1;
    if (ib == b.end() && ia != a.end()) return 1;
    return 0;
}

}  // namespace

bool unicode_iless(const std::string& a, const std::string& b) { return unicode_icompare(a, b) < 0; }

bool unicode_iequal(const std::string& a, const std::string& b) { return unicode_icompare(a, b) == 0; }

std::string trim_unicode_space(const std::string& s) {
    auto first = s.begin();
    auto last = s.end();
    while (last != first) {
        auto p = last;
        do {
            --p;
        } while (p != first && (static_cast<unsigned char>(*p) & 0xC0) == 0x80);
        if ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) throw utf8::invalid_utf8(static_cast<std::uint8_t>(*p));
        auto q = p;
        std::uint32_t cp = utf8::next(q, last);
        // Trailing space is trimmed first, so the leading scan stops at the new end and an
        // all-space text gives an empty result.
        if (!is_unicode_space(cp)) break;
        last = p;
    }
    while (first != last) {
        auto q = first;
        std::uint32_t cp = utf8::next(q, last);
        if (!is_unicode_space(cp)) break;
        first = q;
    }
    return std::string(first, last);
}

void utf8_tokenizer::iterator::advance() {
    auto pos = token_end_;
    while (pos != text_end_ && *pos == separator_) ++pos;
    token_start_ = pos;
    while (pos != text_end_ && *pos != separator_) ++pos;
    token_end_ = pos;
    token_.assign(token_start_.base(), token_end_.base());
}

bool utf8_tokenizer::iterator::operator!=(const iterator& other) const {
    return token_start_ != other.token_start_ || token_end_ != other.token_end_ || text_end_ != other.text_end_;
}

utf8_tokenizer::iterator utf8_tokenizer::begin() const {
    iterator it;
    it.separator_ = separator_;
    // Starting token_end_ at the text start lets the first advance skip leading separators; an
    // empty or all-separator text equals end() at once.
    it.token_end_ = utf8_string_begin(text_);
    it.text_end_ = utf8_string_end(text_);
    it.advance();
    return it;
}

utf8_tokenizer::iterator utf8_tokenizer::end() const {
    iterator it;
    it.separator_ = separator_;
    it.token_start_ = it.token_end_ = it.text_end_ = utf8_string_end(text_);
    return it;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool is_single_code_point(const std::string& text) {
    // "é" gives true, "ab" false, and the empty text false.
    if (text.empty()) return false;
    auto it = utf8_string_begin(text);
    ++it;
    return it == utf8_string_end(text);
}

void split_into_code_points(const std::string& text, std::vector<std::string>& out) {
    // Decoded aside first, so that malformed text leaves the list as it was.
    std::vector<std::string> points;
    for (auto it = text.begin(); it != text.end();) {
        std::uint32_t cp = utf8::next(it, text.end());
        std::string one;
        // Each piece is the encoding of the decoded code point.
        utf8::append(cp, std::back_inserter(one));
        points.push_back(std::move(one));
    }
    out.insert(out.end(), std::make_move_iterator(points.begin()), std::make_move_iterator(points.end()));
}

std::string uint_to_string(std::uint32_t n) {
    std::ostringstream s;
    // The classic locale keeps a global locale from grouping digits: 12345 stays "12345".
    s.imbue(std::locale::classic());
    s << n;
    return s.str();
}

}  // namespace Orvanel
