// What a resource folder's ".info" file says about the language or voice in it.
// The file is "<type>.info" inside the folder, read as a key=value file. A
// missing file, skipped lines and bad values leave the defaults: empty name,
// format and revision 0 (both kept to 0..100), data_only false. Only a
// language folder reads "data_only" and "language_name"; the latter falls back
// on "name".
#pragma once

#include <cstdint>
#include <string>

#include "core/bool_property.hpp"
#include "core/numeric_property.hpp"
#include "core/string_property.hpp"

namespace Orvanel {

struct resource_dir_info {
    // type: "language" or "voice".
    resource_dir_info(std::string type, std::string path);

    const std::string type;
    const std::string path;
    bool_property data_only{"data_only", false};
    string_property name{"name"};
    string_property language_name{"language_name"};
    numeric_property<std::uint32_t> format{"format", 0, 0, 100};
    numeric_property<std::uint32_t> revision{"revision", 0, 0, 100};
};

}  // namespace Orvanel
