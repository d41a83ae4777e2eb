/*
 * Turns the directory's language records into what the language descriptions read, copying only
 * the version and text of each optional system and user dictionary. It also names the file that
 * holds a downloaded dictionary. Each lookup copies afresh from the directory it is given.
 */
#include "pkg/language_dictionaries.hpp"

#include <stdexcept>

#include "core/path.hpp"

namespace Orvanel::pkg {

namespace {

// An absent entry stays absent; a present one keeps only its version and text.
std::optional<published_dictionary> published(const std::optional<dictionary_entry>& entry) {
    if (!entry) return std::nullopt;
    return published_dictionary{entry->version, entry->text};
}

}  // namespace

published_language published_language_of(const language_package& language) {
    return published_language{published(language.system_dictionary), published(language.user_dictionary)};
}

std::optional<published_language> find_published_language(const package_directory& directory,
                                                          const std::string& language_name) {
    auto found = directory.language_index.find(language_name);
    if (found == directory.language_index.end()) return std::nullopt;
    return published_language_of(found->second);
}

std::string dictionary_path(const std::string& folder, const std::string& client_name, const std::string& language_name,
                            const std::string& kind) {
    const std::string file_name = client_name + "-dict-" + language_name + "-" + kind;
    // The whole joined name is checked as one component, so a language name or kind that breaks it
    // is refused before any path is built.
    if (!is_plain_path_component(file_name)) throw std::invalid_argument("Invalid dictionary file name");
    return path_join(folder, file_name);
}

}  // namespace Orvanel::pkg
