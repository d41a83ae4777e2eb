/*
 * Builds a language description entirely from a folder's files. The name comes from the folder's
 * description, the codes and identifier from settings read once into the info's own properties,
 * and the letters from the graph text. The country combines the two country settings, and
 * create_instance wraps the info in a data_only_language.
 */
#include "languages/front_end_components.hpp"
#include "languages/data_only_language_info.hpp"

#include <algorithm>

#include <utf8.h>

#include "core/exception.hpp"
#include "core/path.hpp"
#include "core/resource_dir_info.hpp"
#include "core/settings_registry.hpp"
#include "languages/data_only_language.hpp"

namespace Orvanel {

namespace {

std::string description_name(const std::string& data_path) {
    return resource_dir_info("language", data_path).name.get();
}

// The white space that separates the words of "graph.txt".
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

data_only_language_info::data_only_language_info(const std::string& data_path, const std::string& userdict_path)
    : language_info(description_name(data_path), data_path, userdict_path) {
    {
        // The registry serves only to read the file; the settings keep its mutex.
        settings_registry registry;
        registry.register_setting(locale.language2);
        registry.register_setting(locale.language3);
        registry.register_setting(locale.country2);
        registry.register_setting(locale.country3);
        registry.register_setting(locale.ms_id);
        registry.load_settings_file(path_join(data_path, "locale.info"));
    }
    alpha2_code = locale.language2.get();
    alpha3_code = locale.language3.get();
    const std::string graph = path_join(data_path, "graph.txt");
    // A folder of that name would read as an empty alphabet.
    if (!is_regular_file(graph)) throw io::open_error(graph);
    read_graph_text(io::read_file(graph), letters, vowels);
}

std::shared_ptr<language> data_only_language_info::create_instance() {
    return std::make_shared<data_only_language>(*this, front_end_components());
}

unsigned data_only_language_info::get_ms_language_id() const { return locale.ms_id.get(); }

std::string data_only_language_info::get_country() const {
    const std::string country2 = locale.country2.get();
    const std::string country3 = locale.country3.get();
    if (country3.empty()) return country2;
    // Example: country2 "AB" with country3 "ABC" gives "ABC/AB"; with country2 empty, "ABC".
    return country2.empty() ? country3 : country3 + "/" + country2;
}

void read_graph_text(const std::string& text, std::set<std::uint32_t>& letters, std::set<std::uint32_t>& vowels) {
    auto pos = text.begin();
    const auto end = text.end();
    auto skip_blanks = [&] {
        while (pos != end && is_blank(*pos)) ++pos;
    };
    for (;;) {
        skip_blanks();
        if (pos == end) return;
        const auto word_end = std::find_if(pos, end, is_blank);
        auto letter_it = pos;
        // Only the letter word's first code point is decoded; the rest of the word is skipped by
        // moving to word_end.
        const std::uint32_t letter = utf8::next(letter_it, word_end);
        pos = word_end;
        skip_blanks();
        // A letter with no class after it returns before insertion, so it is never added.
        if (pos == end) return;
        // Only one code point of the class is consumed: in "a vx", the "x" becomes the next letter
        // word.
        const std::uint32_t cls = utf8::next(pos, end);
        letters.insert(letter);
        // Example: "a v b c" adds a and b to letters and only a to vowels.
        if (cls == 'v') vowels.insert(letter);
    }
}

}  // namespace Orvanel
