// The description of Vietnamese: built like a data-only language (name from
// "language.info", codes and country from "locale.info", letters and vowels from
// "graph.txt"); it differs only in the language it loads.
#pragma once

#include <memory>
#include <string>

#include "languages/data_only_language_info.hpp"

namespace Orvanel {

class vietnamese_info : public data_only_language_info {
public:
    vietnamese_info(const std::string& data_path, const std::string& userdict_path);

    // A new vietnamese over the folder's files.
    std::shared_ptr<language> create_instance() override;
};

}  // namespace Orvanel
