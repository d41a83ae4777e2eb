// The description of the Macedonian language: its codes, letters and vowels and its
// constants. It reads no file and adds no settings of its own.
#pragma once

#include <memory>
#include <string>

#include "language/language_info.hpp"

namespace Orvanel {

class macedonian_info : public language_info {
public:
    macedonian_info(const std::string& data_path, const std::string& userdict_path);

    // A new macedonian over the folder's files.
    std::shared_ptr<language> create_instance() override;

    unsigned get_ms_language_id() const override { return 1071; }
    std::string get_country() const override { return "MKD/MK"; }
};

}  // namespace Orvanel
