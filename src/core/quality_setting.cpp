/*
 * Registers every accepted spelling of each quality level, words and numbers alike, on the enum
 * setting "quality", whose default is standard.
 */
#include "core/quality_setting.hpp"

namespace Orvanel {

quality_setting::quality_setting() : enum_property<quality_t>("quality", quality_std) {
    add_name("min", quality_min);
    add_name("minimum", quality_min);
    add_name("0", quality_min);
    add_name("standard", quality_std);
    add_name("std", quality_std);
    add_name("default", quality_std);
    add_name("50", quality_std);
    add_name("max", quality_max);
    add_name("maximum", quality_max);
    add_name("100", quality_max);
}

}  // namespace Orvanel
