// Small pieces shared by the language front ends: loading their transducers
// from the language folder and running a transducer over the letters of a word.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/fst.hpp"
#include "core/item.hpp"
#include "language/language_info.hpp"

namespace Orvanel {

// The transducer of the language folder's file: io::open_error when it cannot
// be opened, file_format_error when it is malformed; "Empty path component"
// for an empty data folder.
fst load_language_fst(const language_info& info, const std::string& file_name);

// The same for an optional file: null exactly when it cannot be opened; a
// malformed file still raises its error.
std::unique_ptr<fst> load_optional_language_fst(const language_info& info, const std::string& file_name);

// The transducer's output over the symbols; empty when it rejects them.
std::vector<std::string> translate_symbols(const fst& transducer, const std::vector<std::string>& symbols);

// The transducer's output over the code points of the text, one UTF-8 symbol
// each; empty when it rejects them.
std::vector<std::string> translate_letters(const fst& transducer, const std::string& text);

// The transcription shared by the simple front ends: a word marked "lseq" is
// spelled through the letter-sequence transducer, every other word goes
// through the grapheme-to-phoneme transducer; both over the code points of the
// word's "name" (feature_not_found when it has none).
std::vector<std::string> transcribe_with_letter_sequence(const item& word, const fst& lseq, const fst& g2p);

}  // namespace Orvanel
