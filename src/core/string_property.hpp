// A text setting (UTF-8). Any text is accepted as it is, the empty text too.
#pragma once

#include <string>

#include "core/property.hpp"

namespace Orvanel {

class string_property : public property<std::string> {
public:
    explicit string_property(std::string name, std::string default_value = std::string());

    bool set_from_string(const std::string& text) override;
    boost::json::value to_json() const override;
    // Only a JSON string.
    bool set_from_json(const boost::json::value& value) override;
};

}  // namespace Orvanel
