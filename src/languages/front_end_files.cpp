/*
 * Helpers the front ends share for loading transducers from a language's data folder and running
 * them over a word. Text becomes one UTF-8 symbol per code point through split_into_code_points,
 * then passes through one transducer or a chain of two. translate_in_two_steps reports whether the
 * first transducer accepted, so a caller can move on to another method when it did not.
 * stress_by_automaton frames the word in "#" marks, lets an automaton find the stressed vowel and
 * capitalises it.
 */
#include "languages/front_end_files.hpp"

#include <iterator>

#include <utf8.h>

#include "core/exception.hpp"
#include "core/path.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

fst load_language_fst(const language_info& info, const std::string& file_name) {
    return fst(path_join(info.get_data_path(), file_name));
}

std::unique_ptr<fst> load_optional_language_fst(const language_info& info, const std::string& file_name) {
    const std::string path = path_join(info.get_data_path(), file_name);
    try {
        return std::make_unique<fst>(path);
    } catch (const io::open_error&) {
        return nullptr;
    }
}

std::vector<std::string> translate_symbols(const fst& transducer, const std::vector<std::string>& symbols) {
    std::vector<std::string> output;
    // The accept flag that translate returns is dropped here. Callers that need it call
    // translate_in_two_steps or translate directly.
    transducer.translate(symbols.begin(), symbols.end(), std::back_inserter(output));
    return output;
}

std::vector<std::string> translate_letters(const fst& transducer, const std::string& text) {
    std::vector<std::string> letters;
    split_into_code_points(text, letters);
    return translate_symbols(transducer, letters);
}

std::vector<std::string> transcribe_with_letter_sequence(const item& word, const fst& lseq, const fst& g2p) {
    const std::string& name = word.get_name();
    return translate_letters(word.has_feature("lseq") ? lseq : g2p, name);
}

std::vector<std::string> untransliterated_letters(const fst& downcase, const fst& untranslit, const std::string& text) {
    return translate_symbols(untranslit, translate_letters(downcase, text));
}

bool translate_in_two_steps(const fst& first, const std::vector<std::string>& symbols, const fst& second,
                            std::vector<std::string>& output) {
    std::vector<std::string> middle;
    // The intermediate symbols go to their own vector, and output is assigned only after the first
    // transducer accepts. A rejected word therefore leaves the caller's vector as it was.
    if (!first.translate(symbols.begin(), symbols.end(), std::back_inserter(middle))) return false;
    output = translate_symbols(second, middle);
    return true;
}

std::optional<std::vector<std::uint32_t>> stress_by_automaton(const fsm& automaton, const std::string& name) {
    // The "#" marks let the automaton's patterns anchor at the word's start and end; the name
    // "abc" becomes {#, a, b, c, #}, indices 0 to 4.
    std::vector<std::uint32_t> framed{U'#'};
    utf8::utf8to32(name.begin(), name.end(), std::back_inserter(framed));
    framed.push_back(U'#');
    const auto matches = automaton.match(framed);
    if (matches.empty()) return std::nullopt;
    // Only the last match counts. In "#abc#", a match with start 1 and value 1 picks index 2, the
    // 'b'.
    const auto& [start, out] = matches.back();
    std::uint32_t& vowel = framed.at(start + out.value);
    vowel = to_upper_code_point(vowel);
    // Dropping the first and last elements removes the frame, leaving the name's code points with
    // one of them capitalised.
    return std::vector<std::uint32_t>(framed.begin() + 1, framed.end() - 1);
}

}  // namespace Orvanel
