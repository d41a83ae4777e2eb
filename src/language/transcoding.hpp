// Translations of texts and symbol lists through a language's transducers.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include <utf8.h>

#include "core/fst.hpp"

namespace Orvanel::detail {

// Each code point of the text one input symbol, the output symbols joined into
// one text; a rejected text gives the empty text. Malformed UTF-8 raises the
// UTF-8 library's error.
inline std::string translate_text(const fst& transducer, const std::string& text) {
    std::string result;
    transducer.translate(utf8::iterator(text.begin(), text.begin(), text.end()),
                         utf8::iterator(text.end(), text.begin(), text.end()), fst::append_to(result));
    return result;
}

inline std::vector<std::string> translate_code_points(const fst& transducer, const std::string& text) {
    std::vector<std::string> result;
    transducer.translate(utf8::iterator(text.begin(), text.begin(), text.end()),
                         utf8::iterator(text.end(), text.begin(), text.end()), std::back_inserter(result));
    return result;
}

inline std::vector<std::string> translate_symbols(const fst& transducer, const std::vector<std::string>& symbols) {
    std::vector<std::string> result;
    transducer.translate(symbols.begin(), symbols.end(), std::back_inserter(result));
    return result;
}

}  // namespace Orvanel::detail
