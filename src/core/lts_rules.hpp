// Letter-to-sound rules read from ".lts" files: for every letter, a small
// decision graph that looks at the letters around it and ends in up to four
// phonemes.
//
// The file is checked while it loads, so that applying any loaded rules ends and
// stays inside the word's context: the window is at least 1, every offset lies
// within it, every next-rule and phone index is in range, and no letter's graph
// loops. Loaded rules are only read; any number of threads may apply them.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

struct lts_rule {
    // 0: a leaf; otherwise the distance of the context position the question looks at.
    std::int8_t offset = 0;
    // The question: the letter compared with and the rules to go to.
    std::uint32_t letter = 0;
    std::uint16_t if_equal = 0;
    std::uint16_t if_not_equal = 0;
    // The leaf: phone table indexes, ended by the first 0.
    std::uint8_t phones[4] = {0, 0, 0, 0};
};

struct lts_rules {
    // How many positions on each side of a letter a rule may look at.
    std::uint8_t window = 0;
    // Phone names by index; index 0 ends a list and is never written out.
    std::vector<std::string> phones;
    // Each letter's rules; its graph starts at rule 0.
    std::map<std::uint32_t, std::vector<lts_rule>> rules;

    // Appends the phoneme names of a word's code points, letter by letter; a
    // letter without rules adds nothing. Letters compare as they are. The rules
    // must be as read_lts_rules leaves them (it checks every index and offset);
    // a window of 0, which only rules built in code can have, raises
    // std::length_error before anything is appended.
    void apply(std::span<const std::uint32_t> word, std::vector<std::string>& output) const;
};

// Reads the file at path into rules: io::open_error when it cannot be opened,
// file_format_error "Incorrect format of the lts file" when it is malformed.
void read_lts_rules(const std::string& path, lts_rules& rules);

// The same from the bytes of an ".lts" file. On failure rules is left unchanged.
void read_lts_rules_from_bytes(std::string_view bytes, lts_rules& rules);

}  // namespace Orvanel
