// The description of a language described entirely by data files: its name
// comes from the folder's "language.info", its codes, country and Windows
// language identifier from "locale.info" (optional; a key=value file), and its
// letters and vowels from "graph.txt" (required).
//
// "graph.txt" is a sequence of pairs separated by any white space: a letter
// word, of which only the first code point counts, and a class, the next
// non-blank code point; the class 'v' makes the letter a vowel. A last letter
// without a class is ignored.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/numeric_property.hpp"
#include "core/string_property.hpp"
#include "language/language_info.hpp"

namespace Orvanel {

// What "locale.info" says. These settings belong to the info alone and never
// join the engine's settings.
struct locale_settings {
    string_property language2{"language2"};
    string_property language3{"language3"};
    string_property country2{"country2"};
    string_property country3{"country3"};
    numeric_property<std::uint32_t> ms_id{"ms_id", 0, 0, 0x7FFF};
};

class data_only_language_info : public language_info {
public:
    // "Empty path component" (std::invalid_argument) for an empty data folder;
    // io::open_error when "graph.txt" cannot be opened; the UTF-8 library's
    // errors when a letter or class in it is not valid UTF-8.
    data_only_language_info(const std::string& data_path, const std::string& userdict_path);

    // A new data_only_language over the folder's transducers.
    std::shared_ptr<language> create_instance() override;

    unsigned get_ms_language_id() const override;
    // country3 "/" country2, or whichever of them is set, or empty.
    std::string get_country() const override;

    locale_settings locale;
};

// Adds the letters and vowels of a "graph.txt" text to the two sets.
void read_graph_text(const std::string& text, std::set<std::uint32_t>& letters, std::set<std::uint32_t>& vowels);

}  // namespace Orvanel
