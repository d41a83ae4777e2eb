// The synthesis quality: the setting "quality", default standard, written as
// "min", "standard" or "max".
#pragma once

#include <cstdint>

#include "core/enum_property.hpp"

namespace Orvanel {

enum quality_t : std::int32_t {
    quality_min = 1,
    quality_std = 2,
    quality_max = 3,
};

class quality_setting : public enum_property<quality_t> {
public:
    quality_setting();
};

}  // namespace Orvanel
