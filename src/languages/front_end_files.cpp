#include "languages/front_end_files.hpp"

#include <iterator>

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

}  // namespace Orvanel
