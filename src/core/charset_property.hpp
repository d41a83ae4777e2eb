// A set of code points, such as the punctuation list, given as a text whose
// code points form the set.
#pragma once

#include <cstdint>
#include <set>

#include "core/property.hpp"

namespace Orvanel {

class charset_property : public property<std::set<std::uint32_t>> {
public:
    explicit charset_property(std::string name, std::set<std::uint32_t> default_value = {});

    // The set of the text's code points; invalid UTF-8 raises the decoder's error.
    bool set_from_string(const std::string& text) override;
    // A JSON array of one-code-point strings in ascending order.
    boost::json::value to_json() const override;
    // Only a JSON string (not the array that to_json writes).
    bool set_from_json(const boost::json::value& value) override;
};

}  // namespace Orvanel
