#include "core/fsm.hpp"

#include "core/binary_reader.hpp"
#include "core/exception.hpp"
#include "core/path.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Orvanel {

namespace {

const char* const format_message = "Error while loading an Aho-Corasick automaton from a file";

[[noreturn]] void malformed() { throw file_format_error(format_message); }

// The smallest node record: a transition count, two links and an output length.
constexpr std::size_t min_node_size = 1 + 4 + 4 + 1;
constexpr std::size_t transition_size = 8;

}  // namespace

fsm::fsm(const std::string& path) { load(io::read_file(path)); }

fsm fsm::from_bytes(std::string_view bytes) {
    fsm automaton;
    automaton.load(bytes);
    return automaton;
}

void fsm::load(std::string_view bytes) {
    binary_reader in(bytes, format_message);
    const std::uint32_t count = in.u32();
    if (count == 0) in.fail();
    in.check_count(count, min_node_size);

    std::vector<node> nodes(count);
    std::vector<transition> transitions;
    for (auto& n : nodes) {
        n.transition_count = in.u8();
        in.check_count(n.transition_count, transition_size);
        n.first_transition = static_cast<std::uint32_t>(transitions.size());
        for (unsigned t = 0; t < n.transition_count; ++t) {
            const std::uint32_t symbol = in.u32();
            const std::uint32_t target = in.u32();
            transitions.push_back({symbol, target});
        }
        n.failure = in.u32();
        n.output_link = in.u32();
        n.out.length = in.u8();
        if (n.out.length != 0) n.out.value = in.u8();
    }

    nodes_ = std::move(nodes);
    transitions_ = std::move(transitions);
    try {
        validate();
    } catch (...) {
        nodes_.clear();
        transitions_.clear();
        throw;
    }
    loaded_ = true;
}

void fsm::validate() const {
    const std::size_t count = nodes_.size();
    constexpr std::uint32_t unreached = std::numeric_limits<std::uint32_t>::max();

    // Depths along the goto edges, breadth first, so each is the shortest path
    // from the root; the matcher never stands deeper than the input it has read.
    std::vector<std::uint32_t> depth(count, unreached);
    std::vector<std::uint32_t> queue;
    queue.reserve(count);
    depth[0] = 0;
    queue.push_back(0);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const node& n = nodes_[queue[head]];
        const transition* first = transitions_.data() + n.first_transition;
        for (unsigned t = 0; t < n.transition_count; ++t) {
            const transition& edge = first[t];
            if (edge.target >= count) malformed();
            if (t > 0 && first[t - 1].symbol > edge.symbol) malformed();
            if (depth[edge.target] == unreached) {
                depth[edge.target] = depth[queue[head]] + 1;
                queue.push_back(edge.target);
            }
        }
    }

    // The root's output is never reported and its failure link is never taken;
    // its output link is followed whenever matching rests at the root.
    if (nodes_[0].output_link != 0) malformed();
    for (std::uint32_t v : queue) {
        if (v == 0) continue;
        const node& n = nodes_[v];
        if (n.failure >= count || depth[n.failure] >= depth[v]) malformed();
        if (n.output_link != 0) {
            if (n.output_link >= count || depth[n.output_link] >= depth[v]) malformed();
            if (nodes_[n.output_link].out.length == 0) malformed();
        }
        if (n.out.length > depth[v]) malformed();
    }
    // Nodes that no goto edge reaches are never visited: a reachable node's link
    // to one fails the depth checks above. Their own links must still name nodes.
    for (std::size_t v = 0; v < count; ++v) {
        if (depth[v] != unreached) continue;
        const node& n = nodes_[v];
        const transition* first = transitions_.data() + n.first_transition;
        for (unsigned t = 0; t < n.transition_count; ++t)
            if (first[t].target >= count) malformed();
        if (n.failure >= count || n.output_link >= count) malformed();
    }
}

std::vector<fsm::match_type> fsm::match(std::span<const std::uint32_t> input) const {
    if (input.empty()) throw std::invalid_argument("Empty input");
    if (!loaded_) throw std::logic_error("The fsm should be built before matching");

    // The output of the longest pattern found so far at each start position.
    std::vector<output> slots(input.size());
    std::uint32_t current = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const std::uint32_t symbol = input[i];
        for (;;) {
            const node& n = nodes_[current];
            const transition* first = transitions_.data() + n.first_transition;
            const transition* last = first + n.transition_count;
            const transition* found = std::lower_bound(
                first, last, symbol, [](const transition& t, std::uint32_t s) { return t.symbol < s; });
            if (found != last && found->symbol == symbol) {
                current = found->target;
                break;
            }
            if (current == 0) break;
            current = n.failure;
        }
        std::uint32_t k = nodes_[current].out.length != 0 ? current : nodes_[current].output_link;
        while (k != 0) {
            const output& out = nodes_[k].out;
            slots[i + 1 - out.length] = out;
            k = nodes_[k].output_link;
        }
    }

    std::vector<match_type> matches;
    for (std::size_t p = 0; p < slots.size();) {
        if (slots[p].length == 0) {
            ++p;
        } else {
            matches.emplace_back(p, slots[p]);
            p += slots[p].length;
        }
    }
    return matches;
}

}  // namespace Orvanel
