// Aho-Corasick automaton files (".fsm") for tests: a builder that makes the
// automaton of a list of patterns, and a writer that stores nodes exactly as
// described, so tests can also make files that break the format's rules.
#pragma once

#include "support/byte_writer.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvanel::test {

struct fsm_node_description {
    // (symbol, target) in the order they are written.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> transitions;
    std::uint32_t failure = 0;
    std::uint32_t output_link = 0;
    // 0: no output, and no value byte is written.
    std::uint8_t output_length = 0;
    std::uint8_t output_value = 0;
};

struct fsm_pattern {
    std::u32string text;
    std::uint8_t value;
};

// The trie of the patterns with its failure and output links; node 0 is the
// root and nodes are numbered in the order the patterns first reach them. A
// pattern given twice keeps the later value.
std::vector<fsm_node_description> build_fsm(const std::vector<fsm_pattern>& patterns);

// The node count and then every node as described.
byte_writer write_fsm(const std::vector<fsm_node_description>& nodes);

}  // namespace Orvanel::test
