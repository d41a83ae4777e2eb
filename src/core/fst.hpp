// Finite-state transducers read from ".fst" files: a cascade of parts, each a
// non-deterministic transducer over its own symbol table. A translation succeeds
// when every part accepts the whole of its input; the last part's output is the
// result, delivered only then.
//
// A loaded transducer is immutable: any number of threads may translate with
// one at the same time. Every translation keeps its state in local storage.
//
// Files come from downloaded packages, so loading checks everything a search
// relies on (arc targets, symbol ids, sorted arcs, counts backed by bytes, no
// cycle of epsilon-input arcs); a translation always ends and never reads past
// its input.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <utf8.h>

#include "core/exception.hpp"
#include "core/item.hpp"

namespace Orvanel {

class fst {
public:
    // Input and output ids with a fixed meaning; ids from 2 on name the table's
    // entries (id n is position n - 2).
    static constexpr std::uint16_t epsilon = 0;  // input: consumes nothing; output: writes nothing
    static constexpr std::uint16_t any = 1;      // input: a text not in the table; output: a copy of the input

    static const std::string format_message;  // "Incorrect format of the fst file"

    class symbol_not_found : public lookup_error {
    public:
        symbol_not_found() : lookup_error("Symbol not found") {}
    };

    struct arc {
        std::uint32_t target;
        std::uint16_t input;
        std::uint16_t output;
    };

    struct state {
        bool final = false;
        // The state's arcs are part::arcs[first_arc, first_arc + arc_count), in
        // file order, sorted by input id.
        std::uint32_t first_arc = 0;
        std::uint32_t arc_count = 0;
    };

    struct labelled_symbol {
        std::string text;
        std::uint16_t id;  // in the table of the part that is about to read it
    };

    struct part {
        std::vector<std::string> symbols;  // position p has id p + 2
        std::vector<state> states;         // state 0 is the start state
        std::vector<arc> arcs;

        std::span<const arc> arcs_of(const state& s) const { return {arcs.data() + s.first_arc, s.arc_count}; }

        struct text_hash {
            using is_transparent = void;
            std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
        };
        // Text to id; a text at several positions maps to the last of them.
        std::unordered_map<std::string, std::uint16_t, text_hash, std::equal_to<>> ids;
    };

    // Reads a ".fst" file: io::open_error when it cannot be opened,
    // file_format_error with format_message when it is malformed.
    explicit fst(const std::string& path);
    // The same from the file's bytes in memory.
    static fst from_bytes(std::string_view bytes);

    const std::vector<part>& parts() const { return parts_; }

    // The id of a text in a part's table; any (1) when it is not there.
    static std::uint16_t symbol_id(const part& p, std::string_view text);

    // Runs one part over the input. On success appends the output and returns
    // true; otherwise returns false and leaves the output alone. Raises
    // symbol_not_found for an output id without a name.
    static bool translate_part(const part& p, const std::vector<labelled_symbol>& input,
                               std::vector<labelled_symbol>& output);

    // Appends a symbol with its id in the first part's table.
    void add_symbol(std::vector<labelled_symbol>& input, std::string text) const;

    // Runs the cascade over a prepared input; on success the sequence holds the
    // last part's output.
    bool translate_sequence(std::vector<labelled_symbol>& sequence) const;

    // Input elements: texts (one symbol each), 32-bit code points (their UTF-8
    // encoding; utf8::invalid_code_point for surrogates and values above
    // 0x10FFFF) and bytes (taken as signed characters, so only 7-bit bytes
    // pass). UTF-8 text goes in through utf8::iterator, which yields code points
    // and raises the UTF-8 library's errors on malformed text.
    template <class T>
    static constexpr bool is_symbol_element =
        std::is_convertible_v<const T&, std::string_view> || std::is_same_v<T, std::uint32_t> ||
        std::is_same_v<T, char32_t> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
        std::is_same_v<T, unsigned char>;

    // Translates [first, last) and writes each output text to out (for instance
    // a back_inserter of a vector or list of texts, append_to, child_inserter or
    // feature_setter). True when every part accepted; otherwise false and
    // nothing is written.
    template <class InputIt, class OutputIt>
        requires is_symbol_element<std::iter_value_t<InputIt>>
    bool translate(InputIt first, InputIt last, OutputIt out) const {
        std::vector<labelled_symbol> sequence;
        for (; first != last; ++first) add_symbol(sequence, symbol_text(*first));
        return deliver(sequence, out);
    }

    // Translates the own "name" features of the items from first along next
    // links up to, not including, end (or the end of the chain):
    // feature_not_found for an item without one, std::bad_cast when it is not text.
    template <class OutputIt>
    bool translate(const item* first, const item* end, OutputIt out) const {
        std::vector<labelled_symbol> sequence;
        for (const item* i = first; i && i != end; i = i->next()) add_symbol(sequence, i->get_name());
        return deliver(sequence, out);
    }

    // Output: appends each text to one text, without separators.
    class text_appender {
    public:
        using difference_type = std::ptrdiff_t;
        explicit text_appender(std::string& text) : text_(&text) {}
        text_appender& operator*() { return *this; }
        text_appender& operator++() { return *this; }
        text_appender& operator++(int) { return *this; }
        text_appender& operator=(const std::string& s) {
            *text_ += s;
            return *this;
        }

    private:
        std::string* text_;
    };
    static text_appender append_to(std::string& text) { return text_appender(text); }

    // Output: a new last child of the item for each text, with "name" set to it.
    class child_inserter {
    public:
        using difference_type = std::ptrdiff_t;
        explicit child_inserter(item& parent) : parent_(&parent) {}
        child_inserter& operator*() { return *this; }
        child_inserter& operator++() { return *this; }
        child_inserter& operator++(int) { return *this; }
        child_inserter& operator=(const std::string& s) {
            parent_->append_child().set("name", s);
            return *this;
        }

    private:
        item* parent_;
    };

    // Output: sets the named feature of consecutive items, from first along next
    // links up to, not including, end (or the end of the chain), one text each;
    // std::out_of_range "No more items" when the items run out. Items left over
    // keep their values.
    class feature_setter {
    public:
        using difference_type = std::ptrdiff_t;
        feature_setter(std::string name, item* first, item* end = nullptr)
            : name_(std::move(name)), current_(first), end_(end) {}
        feature_setter& operator*() { return *this; }
        feature_setter& operator++() { return *this; }
        feature_setter& operator++(int) { return *this; }
        feature_setter& operator=(const std::string& s) {
            if (!current_ || current_ == end_) throw std::out_of_range("No more items");
            current_->set(name_, s);
            current_ = current_->next();
            return *this;
        }

    private:
        std::string name_;
        item* current_;
        item* end_;
    };

private:
    fst() = default;

    static const std::string& symbol_text(const std::string& s) { return s; }
    template <class T>
        requires std::is_convertible_v<const T&, std::string_view>
    static std::string symbol_text(const T& s) {
        return std::string(std::string_view(s));
    }
    static std::string symbol_text(std::uint32_t cp) {
        std::string text;
        utf8::append(cp, std::back_inserter(text));
        return text;
    }
    static std::string symbol_text(char32_t cp) { return symbol_text(static_cast<std::uint32_t>(cp)); }
    static std::string symbol_text(char b) { return from_byte(static_cast<signed char>(b)); }
    static std::string symbol_text(signed char b) { return from_byte(b); }
    static std::string symbol_text(unsigned char b) { return from_byte(static_cast<signed char>(b)); }
    static std::string from_byte(signed char b) {
        return symbol_text(static_cast<std::uint32_t>(static_cast<std::int32_t>(b)));
    }

    template <class OutputIt>
    bool deliver(std::vector<labelled_symbol>& sequence, OutputIt& out) const {
        if (!translate_sequence(sequence)) return false;
        for (auto& s : sequence) {
            *out = std::move(s.text);
            ++out;
        }
        return true;
    }

    std::vector<part> parts_;
};

}  // namespace Orvanel
