// The data files of a loadable language folder for tests: every file the
// language base requires, as small readable transducers, trees and phoneme
// sets made by our own writers. Tests replace or add files by name before
// writing the folder.
//
// Defaults: identity transducers (every symbol copied) for "tok.fst",
// "key.fst", "numbers.fst", "gpos.fst", "syl.fst", "spell.fst" and "msg.fst";
// "downcase.fst" lower-cases A, B and C and copies everything else; a phrasing
// tree of one leaf; a phoneme set of a, b, c (feature "vc": "+" for a) and pau.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Orvanel::test {

using language_file_set = std::map<std::string, std::string>;

// The ".fst" bytes of a one-part transducer from its description (fst_writer).
std::string fst_bytes(std::string_view description);
// A transducer that copies every symbol.
std::string identity_fst();

language_file_set base_language_files();

// Writes every file into the folder (created with its parents); returns the folder.
std::string write_language_files(const std::string& folder, const language_file_set& files);

}  // namespace Orvanel::test
