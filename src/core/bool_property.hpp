// A boolean setting named by the words true/false, 1/0, yes/no and on/off;
// written as the JSON string "true" or "false".
#pragma once

#include "core/enum_property.hpp"

namespace Orvanel {

class bool_property : public enum_property<bool> {
public:
    bool_property(std::string name, bool default_value);
};

}  // namespace Orvanel
