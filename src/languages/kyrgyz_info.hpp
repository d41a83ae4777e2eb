// The description of the Kyrgyz language: its codes, letters and vowels and its
// constants. It reads no file and adds no settings of its own.
#pragma once

#include <memory>
#include <string>

#include "language/language_info.hpp"

namespace Orvanel {

class kyrgyz_info : public language_info {
public:
    kyrgyz_info(const std::string& data_path, const std::string& userdict_path);

    // A new kyrgyz over the folder's files.
    std::shared_ptr<language> create_instance() override;

    unsigned get_ms_language_id() const override { return 1088; }
    std::string get_country() const override { return "KGZ/KG"; }
    bool has_flag_two() const override { return true; }
};

}  // namespace Orvanel
