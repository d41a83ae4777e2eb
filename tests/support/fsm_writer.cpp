/*
 * Builds Aho-Corasick automata from patterns and writes node lists in the ".fsm" layout. build_fsm
 * first grows a trie, keeping a per-node edge map beside the node list, then sets failure and
 * output links breadth first, and finally copies each edge map into the node's transitions.
 * write_fsm stores whatever nodes it is given without checking them, so hand-made node lists reach
 * the file unchanged.
 */
#include "support/fsm_writer.hpp"

#include <algorithm>
#include <map>

namespace Orvanel::test {

// The edge maps and nodes grow in step, so index v names the same node in both; starting each with
// one entry makes node 0 the root.
std::vector<fsm_node_description> build_fsm(const std::vector<fsm_pattern>& patterns) {
    std::vector<std::map<std::uint32_t, std::uint32_t>> edges(1);
    std::vector<fsm_node_description> nodes(1);
    for (const auto& pattern : patterns) {
        std::uint32_t v = 0;
        for (char32_t c : pattern.text) {
            auto found = edges[v].find(c);
            if (found == edges[v].end()) {
                // A new node's number is its position in the list, so nodes are numbered as
                // patterns first reach them: "ab" then "ac" give a=1, b=2, c=3.
                const auto next = static_cast<std::uint32_t>(nodes.size());
                edges[v].emplace(c, next);
                edges.emplace_back();
                nodes.emplace_back();
                v = next;
            } else {
                v = found->second;
            }
        }
        // An empty pattern marks the root with length 0, which counts as no output, and a repeated
        // pattern overwrites the earlier value.
        nodes[v].output_length = static_cast<std::uint8_t>(pattern.text.size());
        nodes[v].output_value = pattern.value;
    }

    // Failure links breadth first: the longest proper suffix that is a trie path.
    std::vector<std::uint32_t> queue = {0};
    // The queue grows while it is read, so it is walked by index rather than by iterator. A
    // failure link is always shallower, so it is already set when a child needs it.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t v = queue[head];
        for (const auto& [symbol, child] : edges[v]) {
            std::uint32_t failure = 0;
            if (v != 0) {
                // Follows the parent's failure chain until a node has an edge on this symbol. For
                // "ab" and "b": node 2 ("ab") has parent 1, whose failure is 0; the root's b edge
                // leads to 3, so node 2 fails to 3.
                std::uint32_t f = nodes[v].failure;
                for (;;) {
                    auto found = edges[f].find(symbol);
                    if (found != edges[f].end()) {
                        failure = found->second;
                        break;
                    }
                    if (f == 0) break;
                    f = nodes[f].failure;
                }
            }
            nodes[child].failure = failure;
            // Skips failure nodes without output; 0 means none. In the example above, node 2's
            // output link is 3, because "b" has output.
            std::uint32_t link = failure;
            while (link != 0 && nodes[link].output_length == 0) link = nodes[link].failure;
            nodes[child].output_link = link;
            queue.push_back(child);
        }
    }
    // std::map keeps the transitions in ascending symbol order.
    for (std::size_t v = 0; v < nodes.size(); ++v)
        nodes[v].transitions.assign(edges[v].begin(), edges[v].end());
    return nodes;
}

// Per node: a u8 transition count, then (u32 symbol, u32 target) pairs, u32 failure, u32 output
// link and u8 length, plus a value byte only when the length is nonzero.
byte_writer write_fsm(const std::vector<fsm_node_description>& nodes) {
    byte_writer out;
    out.u32(static_cast<std::uint32_t>(nodes.size()));
    for (const auto& n : nodes) {
        out.u8(static_cast<std::uint8_t>(n.transitions.size()));
        for (const auto& [symbol, target] : n.transitions) out.u32(symbol).u32(target);
        out.u32(n.failure).u32(n.output_link).u8(n.output_length);
        if (n.output_length != 0) out.u8(n.output_value);
    }
    return out;
}

}  // namespace Orvanel::test
