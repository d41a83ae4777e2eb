// The compiler of one user-dictionary rule file: its lines become rule
// alternatives (sets in braces multiply into several), its word-list sections
// ("\s" ... "\e", entries "word=replacement") become a word list.
//
// A line with a syntax error adds nothing and the next line starts clean;
// nothing is reported. Lines are parsed with an explicit stack of at most 100
// entries: when a line nests deeper, the stack is emptied, the token that did
// not fit is dropped and the rest of the line is read as though it began a
// line. A line whose alternatives would go beyond the line limits of
// parse_limits is dropped like a line with a syntax error, and a file whose
// rules would go beyond its file limit raises std::length_error, so that no
// file can make the compiler exhaust memory.
//
// Threads: one call compiles one file; calls may run on any threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "language/userdict/correction.hpp"
#include "language/userdict/lexer.hpp"

namespace Orvanel {
class language_info;
}

namespace Orvanel::userdict {

// Words and their replacements (UTF-8), ordered by bytes.
using word_list = std::map<std::string, std::string>;

struct parse_result {
    // Every alternative of every accepted line, in file order.
    rule_list rules;
    word_list words;
};

constexpr std::size_t parser_stack_size = 100;

// How much one file may make: alternatives and step references of one line,
// step references of all the file's rules. A step reference costs a shared
// pointer; the defaults keep a file's rules well under a few hundred megabytes
// whatever its sets multiply into.
struct parse_limits {
    std::size_t line_alternatives = 4096;
    std::size_t line_steps = std::size_t{1} << 16;
    std::size_t file_steps = std::size_t{1} << 24;
};

// Compiles the code points of one file (decoded UTF-8, not empty, ending with
// CR or LF). The lexer's failures pass out ("Empty path component" for an
// empty data folder); a file beyond its step limit raises std::length_error.
parse_result parse_rules(const language_info& info, std::span<const std::uint32_t> input,
                         const parse_limits& limits = {});

// Reads the entries of a word-list section up to its end mark or the end of the
// input; the first entry for a word stays.
word_list read_word_list(lexer& source);

}  // namespace Orvanel::userdict
