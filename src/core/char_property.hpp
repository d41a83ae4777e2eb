// A single code point, such as the stress marker. Surrogates and values above
// U+10FFFF are refused.
#pragma once

#include <cstdint>

#include "core/property.hpp"

namespace Orvanel {

class char_property : public property<std::uint32_t> {
public:
    char_property(std::string name, std::uint32_t default_value);

    // Accepts a text of exactly one code point. An empty text raises
    // utf8::not_enough_room and invalid UTF-8 utf8::invalid_utf8 or
    // utf8::invalid_code_point; a longer text gives false.
    bool set_from_string(const std::string& text) override;
    // The UTF-8 encoding of the code point, as a JSON string.
    boost::json::value to_json() const override;
    // Only a JSON string.
    bool set_from_json(const boost::json::value& value) override;
    bool check_value(const std::uint32_t& candidate, std::uint32_t& out) const override;
};

}  // namespace Orvanel
