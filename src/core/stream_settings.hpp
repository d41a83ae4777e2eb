// The two sizes of the synthesis stream, owned by the engine. The dots belong to
// the settings' own names, so the JSON image nests them under "stream".
#pragma once

#include <cstdint>

#include "core/numeric_property.hpp"

namespace Orvanel {

struct stream_settings {
    numeric_property<std::uint32_t> fixed_size{"stream.fixed_size", 1, 1, 10};
    numeric_property<std::uint32_t> view_size{"stream.view_size", 3, 1, 10};
};

}  // namespace Orvanel
