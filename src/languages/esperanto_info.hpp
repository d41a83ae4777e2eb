// The description of Esperanto: its codes, letters and vowels, and its own
// setting "present_as_english", which makes the language report the English
// Windows language identifier. The setting is registered under every prefix of
// the language and takes part in the configuration.
#pragma once

#include <memory>
#include <string>

#include "core/bool_property.hpp"
#include "language/language_info.hpp"

namespace Orvanel {

class esperanto_info : public language_info {
public:
    esperanto_info(const std::string& data_path, const std::string& userdict_path);

    // A new esperanto over the folder's files.
    std::shared_ptr<language> create_instance() override;

    // 1033 while "present_as_english" is on, else 0; read at every call.
    unsigned get_ms_language_id() const override;
    void register_language_settings(settings_registry& registry, const std::string& prefix) override;

    bool_property present_as_english{"present_as_english", false};
};

}  // namespace Orvanel
