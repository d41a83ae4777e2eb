// How the package client answers the language descriptions: the dictionaries
// that the package directory publishes for a language, and the file in the
// client's dictionary folder that holds a downloaded one. Safe from any thread.
#pragma once

#include <optional>
#include <string>

#include "language/package_client_interface.hpp"
#include "pkg/package_directory.hpp"

namespace Orvanel::pkg {

// The dictionaries of a language record.
published_language published_language_of(const language_package& language);

// The directory's record of the language named exactly so, as the language
// descriptions read it; nothing when the directory does not list it.
std::optional<published_language> find_published_language(const package_directory& directory,
                                                          const std::string& language_name);

// folder / client_name + "-dict-" + language_name + "-" + kind, kind being
// "system" or "user". The file name must be one plain path component:
// std::invalid_argument "Invalid dictionary file name" otherwise, and
// "Empty path component" for an empty folder.
std::string dictionary_path(const std::string& folder, const std::string& client_name, const std::string& language_name,
                            const std::string& kind);

}  // namespace Orvanel::pkg
