// The description of the Georgian language: its codes, letters and vowels and its
// constants. It reads no file and adds no settings of its own.
#pragma once

#include <memory>
#include <string>

#include "language/language_info.hpp"

namespace Orvanel {

class georgian_info : public language_info {
public:
    georgian_info(const std::string& data_path, const std::string& userdict_path);

    // A new georgian over the folder's files.
    std::shared_ptr<language> create_instance() override;

    unsigned get_ms_language_id() const override { return 1079; }
    std::string get_country() const override { return "GEO/GE"; }
    bool has_flag_one() const override { return true; }
    bool has_flag_two() const override { return true; }
};

}  // namespace Orvanel
