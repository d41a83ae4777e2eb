// A prebuilt Aho-Corasick automaton read from an ".fsm" file. It finds, in a
// sequence of code points, the occurrences of a fixed set of patterns, each of
// which carries a one-byte value.
//
// The file is checked while it loads, so that matching over any loaded automaton
// ends and stays within its input: every link names a node, failure and output
// links lead to shallower nodes, an output link leads to a node with an output,
// no output is longer than the path to its node, and transitions are sorted.
//
// A loaded automaton is never changed; any number of threads may match with it
// at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvanel {

class fsm {
public:
    // The output of the pattern ending at a node: its length in code points
    // (1 to 255) and its value.
    struct output {
        std::uint8_t length = 0;
        std::uint8_t value = 0;
    };
    // A match: the position of the pattern's first code point and its output.
    using match_type = std::pair<std::size_t, output>;

    // An automaton that has not been loaded; matching with it fails.
    fsm() = default;

    // Loads the file at path: io::open_error when it cannot be opened,
    // file_format_error "Error while loading an Aho-Corasick automaton from a file"
    // when it is malformed.
    explicit fsm(const std::string& path);

    // Loads an automaton from the bytes of an ".fsm" file.
    static fsm from_bytes(std::string_view bytes);

    // The longest pattern at each start, left to right, never overlapping, in
    // increasing start position. std::invalid_argument "Empty input" for an empty
    // input; std::logic_error "The fsm should be built before matching" when
    // nothing has been loaded.
    std::vector<match_type> match(std::span<const std::uint32_t> input) const;

    bool loaded() const { return loaded_; }
    std::size_t node_count() const { return nodes_.size(); }

private:
    struct transition {
        std::uint32_t symbol;
        std::uint32_t target;
    };
    struct node {
        std::uint32_t first_transition = 0;  // into transitions_
        std::uint8_t transition_count = 0;
        output out;                          // length 0: no output
        std::uint32_t failure = 0;
        std::uint32_t output_link = 0;
    };

    void load(std::string_view bytes);
    void validate() const;

    std::vector<node> nodes_;
    std::vector<transition> transitions_;
    bool loaded_ = false;
};

}  // namespace Orvanel
