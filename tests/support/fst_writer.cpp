/*
 * Turns text descriptions of transducer parts into records and writes them as ".fst" bytes.
 * parse_fst_part first collects arcs and final states, because symbol ids and the state count are
 * known only once the whole text has been read; it then sizes the states and resolves the labels.
 * write_fst_part writes one record, and fst_file joins the parts, putting a part count after the
 * first part.
 */
#include "support/fst_writer.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace Orvanel::test {

namespace {

std::vector<std::string> words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> result;
    for (std::string w; in >> w;) result.push_back(w);
    return result;
}

// std::stoul throws on text with no leading number, and the length check rejects trailing
// characters, so "3x" fails.
std::uint32_t number(const std::string& text) {
    std::size_t used = 0;
    const unsigned long v = std::stoul(text, &used);
    if (used != text.size()) throw std::invalid_argument("fst description: not a number: " + text);
    return static_cast<std::uint32_t>(v);
}

// With symbols "A B C a b c", "a" is 2 + 3 = 5. A lone "#" is looked up as a symbol name.
std::uint16_t label_id(const std::vector<std::string>& symbols, const std::string& label) {
    if (label == "-") return 0;
    if (label == "*") return 1;
    if (label.size() > 1 && label[0] == '#') return static_cast<std::uint16_t>(number(label.substr(1)));
    const auto it = std::find(symbols.begin(), symbols.end(), label);
    if (it == symbols.end()) throw std::invalid_argument("fst description: unknown symbol " + label);
    return static_cast<std::uint16_t>(2 + (it - symbols.begin()));
}

}  // namespace

// Lines may come in any order. A later "symbols:" line replaces the earlier table for every arc,
// because labels are resolved only at the end, while "final:" lines add up.
fst_part_record parse_fst_part(std::string_view description) {
    fst_part_record part;
    struct pending_arc {
        std::uint32_t source;
        std::uint32_t target;
        std::string input;
        std::string output;
    };
    std::vector<pending_arc> arcs;
    std::vector<std::uint32_t> finals;
    // -1 stands for "no states line".
    long declared_states = -1;
    std::uint32_t highest = 0;
    bool any_state = false;

    std::istringstream in{std::string(description)};
    for (std::string line; std::getline(in, line);) {
        auto w = words(line);
        // A line is a comment when its first word starts with "//"; blank lines are skipped.
        if (w.empty() || w[0].starts_with("//")) continue;
        if (w[0] == "symbols:") {
            part.symbols.assign(w.begin() + 1, w.end());
        } else if (w[0] == "final:") {
            for (std::size_t i = 1; i < w.size(); ++i) finals.push_back(number(w[i]));
        } else if (w[0] == "states:" && w.size() == 2) {
            declared_states = number(w[1]);
        } else if (w.size() == 4 && w[1] == "->") {
            // The split is at the first colon, so "a:b:c" gives input "a" and output "b:c". An
            // empty side is not in any symbol table and throws later.
            const auto colon = w[3].find(':');
            if (colon == std::string::npos) throw std::invalid_argument("fst description: arc without ':' " + line);
            arcs.push_back({number(w[0]), number(w[2]), w[3].substr(0, colon), w[3].substr(colon + 1)});
            highest = std::max({highest, arcs.back().source, arcs.back().target});
            any_state = true;
        } else {
            throw std::invalid_argument("fst description: cannot read line " + line);
        }
    }
    for (auto f : finals) {
        highest = std::max(highest, f);
        any_state = true;
    }
    // The declared count, else highest index + 1, else 1 when there are no arcs or finals. "final:
    // 0" with "0 -> 0 *:*" gives 1 state.
    const std::size_t count = declared_states >= 0 ? std::size_t(declared_states) : (any_state ? highest + 1 : 1);
    part.states.resize(count);
    for (auto f : finals) {
        // Finals past a declared count are dropped, arcs from such states throw, and targets past
        // it are kept as written.
        if (f < count) part.states[f].final = true;
    }
    for (const auto& a : arcs) {
        if (a.source >= count) throw std::invalid_argument("fst description: arc from a state beyond the count");
        part.states[a.source].arcs.push_back(
            {a.target, label_id(part.symbols, a.input), label_id(part.symbols, a.output)});
    }
    return part;
}

// Layout: u16 symbol count and the names, u32 state count, then per state a u8 final flag, a u32
// arc count and arcs of (u32 target, u16 input, u16 output).
void write_fst_part(byte_writer& out, const fst_part_record& part) {
    out.u16(static_cast<std::uint16_t>(part.symbols.size()));
    for (const auto& s : part.symbols) out.str(s);
    out.u32(static_cast<std::uint32_t>(part.states.size()));
    for (const auto& s : part.states) {
        out.u8(s.final ? 1 : 0);
        out.u32(static_cast<std::uint32_t>(s.arcs.size()));
        for (const auto& a : s.arcs) out.u32(a.target).u16(a.input).u16(a.output);
    }
}

// The count byte holds the number of parts after the first.
std::string fst_file(const std::vector<fst_part_record>& parts, bool write_count) {
    if (parts.empty()) throw std::invalid_argument("fst description: no part");
    byte_writer out;
    write_fst_part(out, parts.front());
    // More than one part forces the count whatever write_count says.
    if (write_count || parts.size() > 1) {
        out.u8(static_cast<std::uint8_t>(parts.size() - 1));
        for (std::size_t i = 1; i < parts.size(); ++i) write_fst_part(out, parts[i]);
    }
    return out.bytes();
}

// Each description is parsed on its own, so every part has its own symbol table.
std::string fst_file(std::initializer_list<std::string_view> part_descriptions, bool write_count) {
    std::vector<fst_part_record> parts;
    for (auto d : part_descriptions) parts.push_back(parse_fst_part(d));
    return fst_file(parts, write_count);
}

}  // namespace Orvanel::test
