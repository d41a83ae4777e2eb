// Small pieces shared by the language front ends: loading their transducers
// from the language folder and running a transducer over the letters of a word.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/fsm.hpp"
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

// The code points of the token text lower-cased by the downcase transducer
// and then untransliterated; empty when either rejects.
std::vector<std::string> untransliterated_letters(const fst& downcase, const fst& untranslit, const std::string& text);

// When the first transducer accepts the symbols: true, and the output is the
// second transducer's over the first's output (empty when the second rejects).
bool translate_in_two_steps(const fst& first, const std::vector<std::string>& symbols, const fst& second,
                            std::vector<std::string>& output);

// The automaton's stress for the word: the code points of the name with the
// vowel of the last match capitalised, where a match starting at p (in "#" +
// name + "#", the leading "#" at 0) with value d puts the vowel at p + d.
// Empty without a match; std::out_of_range when p + d is outside the framed
// word. The malformed-UTF-8 errors of the name pass through.
std::optional<std::vector<std::uint32_t>> stress_by_automaton(const fsm& automaton, const std::string& name);

}  // namespace Orvanel
