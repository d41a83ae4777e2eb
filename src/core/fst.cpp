#include "core/fst.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "core/binary_reader.hpp"
#include "core/path.hpp"

namespace Orvanel {

const std::string fst::format_message = "Incorrect format of the fst file";

namespace {

// Ids 2 to 65535 name table positions 0 to 65533.
constexpr std::size_t max_symbols = 65534;
// The smallest records a count can stand for: an empty string, a state without
// arcs, an arc, a part without symbols or states.
constexpr std::size_t min_string_bytes = 1;
constexpr std::size_t min_state_bytes = 5;
constexpr std::size_t arc_bytes = 8;
constexpr std::size_t min_part_bytes = 6;

constexpr std::uint32_t no_arc = 0xffffffff;

bool names_symbol(const fst::part& p, std::uint16_t id) { return id < 2 || std::size_t(id - 2) < p.symbols.size(); }

// Refuses a part whose epsilon-input arcs form a cycle: the search could follow
// it for ever. Iterative depth-first search over epsilon arcs only.
bool has_epsilon_cycle(const fst::part& p) {
    enum : std::uint8_t { unseen, on_path, done };
    std::vector<std::uint8_t> mark(p.states.size(), unseen);
    struct frame {
        std::uint32_t state;
        std::uint32_t next_arc;  // offset within the state's arcs
    };
    std::vector<frame> path;
    for (std::uint32_t root = 0; root < p.states.size(); ++root) {
        if (mark[root] != unseen) continue;
        mark[root] = on_path;
        path.push_back({root, 0});
        while (!path.empty()) {
            frame& f = path.back();
            const auto arcs = p.arcs_of(p.states[f.state]);
            if (f.next_arc < arcs.size() && arcs[f.next_arc].input == fst::epsilon) {
                const std::uint32_t t = arcs[f.next_arc++].target;
                if (mark[t] == on_path) return true;
                if (mark[t] == unseen) {
                    mark[t] = on_path;
                    path.push_back({t, 0});
                }
            } else {
                mark[f.state] = done;
                path.pop_back();
            }
        }
    }
    return false;
}

fst::part read_part(binary_reader& r) {
    fst::part p;
    const std::uint16_t count = r.u16();
    r.check_count(count, min_string_bytes);
    p.symbols.reserve(count);
    bool marked = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = r.str();
        // A later repeat of the third name is not stored: it marks a table
        // whose names from position 2 on stand in swapped pairs.
        if (i >= 3 && name == p.symbols[2]) {
            marked = true;
            continue;
        }
        p.symbols.push_back(std::move(name));
    }
    if (marked) {
        for (std::size_t i = 2; i + 1 < p.symbols.size(); i += 2) std::swap(p.symbols[i], p.symbols[i + 1]);
    }
    if (p.symbols.size() > max_symbols) r.fail();
    p.ids.reserve(p.symbols.size());
    for (std::size_t i = 0; i < p.symbols.size(); ++i) p.ids[p.symbols[i]] = static_cast<std::uint16_t>(i + 2);

    const std::uint32_t state_count = r.u32();
    r.check_count(state_count, min_state_bytes);
    p.states.resize(state_count);
    for (auto& s : p.states) {
        s.final = r.u8() != 0;
        s.arc_count = r.u32();
        r.check_count(s.arc_count, arc_bytes);
        s.first_arc = static_cast<std::uint32_t>(p.arcs.size());
        std::uint16_t previous_input = 0;
        for (std::uint32_t a = 0; a < s.arc_count; ++a) {
            fst::arc arc;
            arc.target = r.u32();
            arc.input = r.u16();
            arc.output = r.u16();
            // The search finds arcs by binary search on the input id and walks
            // the arc list of every target.
            if (arc.input < previous_input) r.fail();
            previous_input = arc.input;
            p.arcs.push_back(arc);
        }
    }
    for (const auto& arc : p.arcs) {
        if (arc.target >= state_count || !names_symbol(p, arc.input) || !names_symbol(p, arc.output)) r.fail();
    }
    if (has_epsilon_cycle(p)) r.fail();
    return p;
}

// The first of a state's arcs whose input id is the given one, or no_arc.
std::uint32_t first_arc_with_input(const fst::part& p, const fst::state& s, std::uint16_t input) {
    const auto arcs = p.arcs_of(s);
    const auto it = std::lower_bound(arcs.begin(), arcs.end(), input,
                                     [](const fst::arc& a, std::uint16_t id) { return a.input < id; });
    if (it == arcs.end() || it->input != input) return no_arc;
    return s.first_arc + static_cast<std::uint32_t>(it - arcs.begin());
}

std::uint32_t first_epsilon_arc(const fst::part& p, const fst::state& s) {
    return s.arc_count > 0 && p.arcs[s.first_arc].input == fst::epsilon ? s.first_arc : no_arc;
}

}  // namespace

fst::fst(const std::string& path) : fst(from_bytes(io::read_file(path))) {}

fst fst::from_bytes(std::string_view bytes) {
    binary_reader r(bytes, format_message);
    fst f;
    f.parts_.push_back(read_part(r));
    if (const auto further = r.optional_u8(); further && *further > 0) {
        r.check_count(*further, min_part_bytes);
        f.parts_.reserve(1 + *further);
        for (unsigned i = 0; i < *further; ++i) f.parts_.push_back(read_part(r));
    }
    return f;
}

std::uint16_t fst::symbol_id(const part& p, std::string_view text) {
    const auto it = p.ids.find(text);
    return it == p.ids.end() ? any : it->second;
}

void fst::add_symbol(std::vector<labelled_symbol>& input, std::string text) const {
    const auto id = symbol_id(parts_.front(), text);
    input.push_back({std::move(text), id});
}

bool fst::translate_part(const part& p, const std::vector<labelled_symbol>& input, std::vector<labelled_symbol>& output) {
    if (p.states.empty() || input.empty()) return false;
    const std::size_t n = input.size();

    // Candidates of a state at an input position, in order: the arcs whose
    // input id is the symbol's, in file order, then the epsilon arcs; at the end
    // of the input the epsilon arcs alone.
    auto first_candidate = [&](std::uint32_t s, std::size_t pos) {
        const state& st = p.states[s];
        if (pos < n) {
            const std::uint32_t a = first_arc_with_input(p, st, input[pos].id);
            if (a != no_arc) return a;
        }
        return first_epsilon_arc(p, st);
    };
    auto next_candidate = [&](std::uint32_t s, std::uint32_t a) {
        const state& st = p.states[s];
        const std::uint32_t following = a + 1;
        if (following < st.first_arc + st.arc_count && p.arcs[following].input == p.arcs[a].input) return following;
        if (p.arcs[a].input != epsilon) return first_epsilon_arc(p, st);
        return no_arc;
    };

    // The current path from the start state: at `state`, with `pos` symbols
    // consumed, the search took `arc`.
    struct entry {
        std::uint32_t state;
        std::uint32_t arc;
        std::size_t pos;
    };
    std::vector<entry> path;
    // Configurations (state, position) whose every continuation is known to
    // fail: the continuation depends on nothing else, so each is explored once
    // and the search stays polynomial on any file.
    std::unordered_set<std::uint64_t> failed;
    auto key = [n](std::uint32_t s, std::size_t pos) { return std::uint64_t(s) * (n + 1) + pos; };

    const std::uint32_t start = first_candidate(0, 0);
    if (start == no_arc) return false;
    path.push_back({0, start, 0});
    bool accepted = false;
    while (!path.empty()) {
        const entry& top = path.back();
        const arc& taken = p.arcs[top.arc];
        const std::uint32_t t = taken.target;
        const std::size_t pos = top.pos + (taken.input != epsilon ? 1 : 0);
        if (pos == n && p.states[t].final) {
            accepted = true;
            break;
        }
        if (failed.empty() || !failed.contains(key(t, pos))) {
            const std::uint32_t c = first_candidate(t, pos);
            if (c != no_arc) {
                path.push_back({t, c, pos});
                continue;
            }
            failed.insert(key(t, pos));
        }
        // Backtrack to the nearest entry with another candidate.
        while (!path.empty()) {
            entry& e = path.back();
            const std::uint32_t alternative = next_candidate(e.state, e.arc);
            if (alternative != no_arc) {
                e.arc = alternative;
                break;
            }
            failed.insert(key(e.state, e.pos));
            path.pop_back();
        }
    }
    if (!accepted) return false;

    std::vector<labelled_symbol> produced;
    produced.reserve(path.size());
    std::size_t cursor = 0;
    for (const entry& e : path) {
        const arc& a = p.arcs[e.arc];
        if (a.output == any) {
            // An epsilon-input copy at the end of the input has nothing to copy.
            if (cursor < n) produced.push_back(input[cursor]);
        } else if (a.output != epsilon) {
            if (std::size_t(a.output - 2) >= p.symbols.size()) throw symbol_not_found();
            produced.push_back({p.symbols[a.output - 2], a.output});
        }
        if (a.input != epsilon) ++cursor;
    }
    output.insert(output.end(), std::make_move_iterator(produced.begin()), std::make_move_iterator(produced.end()));
    return true;
}

bool fst::translate_sequence(std::vector<labelled_symbol>& sequence) const {
    std::vector<labelled_symbol> output;
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        if (k > 0) {
            for (auto& s : sequence) s.id = symbol_id(parts_[k], s.text);
        }
        output.clear();
        if (!translate_part(parts_[k], sequence, output)) return false;
        sequence.swap(output);
    }
    return true;
}

}  // namespace Orvanel
