// Letter-to-sound rule files (".lts") for tests, from readable descriptions:
//
//   lts_description{1, {"_", "k", "s"}, {
//       {U'c', {lts_question(+1, U'e', 1, 2), lts_leaf({2}), lts_leaf({1})}},
//   }}
//
// is "c" read as "s" before "e" and as "k" otherwise. The writer stores what it
// is given without checking it, so tests can also describe malformed files.
#pragma once

#include "support/byte_writer.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvanel::test {

struct lts_rule_description {
    int offset = 0;  // 0: a leaf
    std::uint32_t letter = 0;
    std::uint16_t if_equal = 0;
    std::uint16_t if_not_equal = 0;
    std::array<std::uint8_t, 4> phones = {0, 0, 0, 0};
};

inline lts_rule_description lts_question(int offset, std::uint32_t letter, std::uint16_t if_equal,
                                         std::uint16_t if_not_equal) {
    return {offset, letter, if_equal, if_not_equal, {}};
}

// Up to four phone indexes; the rest are 0.
inline lts_rule_description lts_leaf(std::vector<std::uint8_t> phones) {
    lts_rule_description rule;
    for (std::size_t i = 0; i < phones.size() && i < 4; ++i) rule.phones[i] = phones[i];
    return rule;
}

struct lts_letter_description {
    std::uint32_t letter;
    std::vector<lts_rule_description> rules;
};

struct lts_description {
    std::uint8_t window = 1;
    std::vector<std::string> phones;  // index 0 is a placeholder
    std::vector<lts_letter_description> letters;
};

inline byte_writer write_lts(const lts_description& d) {
    byte_writer out;
    out.u8(d.window).u8(static_cast<std::uint8_t>(d.phones.size()));
    for (const auto& phone : d.phones) out.str(phone);
    out.u8(static_cast<std::uint8_t>(d.letters.size()));
    for (const auto& letter : d.letters) {
        out.u32(letter.letter).u16(static_cast<std::uint16_t>(letter.rules.size()));
        for (const auto& rule : letter.rules) {
            out.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(rule.offset)));
            if (rule.offset != 0)
                out.u32(rule.letter).u16(rule.if_equal).u16(rule.if_not_equal);
            else
                for (std::uint8_t phone : rule.phones) out.u8(phone);
        }
    }
    return out;
}

}  // namespace Orvanel::test
