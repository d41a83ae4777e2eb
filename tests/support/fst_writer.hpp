// Writes ".fst" files from readable descriptions, one text per part:
//
//   symbols: a b c x      the part's table, in file order
//   final: 1 2            final states
//   states: 4             optional state count (default: highest index used + 1)
//   0 -> 1 a:x            an arc: source, target, input:output
//
// Arc labels are symbol names (id 2 + the name's first position in the symbols
// line), "-" for epsilon (0), "*" for any / copy (1), or "#n" for the raw id n.
// A state's arcs are written in the order of their lines, so unsorted or
// out-of-range arcs can be written on purpose. Lines starting with "//" are
// comments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/byte_writer.hpp"

namespace Orvanel::test {

struct fst_arc_record {
    std::uint32_t target;
    std::uint16_t input;
    std::uint16_t output;
};

struct fst_state_record {
    bool final = false;
    std::vector<fst_arc_record> arcs;
};

struct fst_part_record {
    std::vector<std::string> symbols;
    std::vector<fst_state_record> states;
};

fst_part_record parse_fst_part(std::string_view description);

// A part record as the file stores it.
void write_fst_part(byte_writer& out, const fst_part_record& part);

// A whole file: the first part, then the count of further parts and those
// parts. With write_count false and a single part, the file ends after it.
std::string fst_file(const std::vector<fst_part_record>& parts, bool write_count = true);
std::string fst_file(std::initializer_list<std::string_view> part_descriptions, bool write_count = true);

}  // namespace Orvanel::test
