// The stress marker, owned by the engine and by every language; a language's
// falls back on the engine's.
#pragma once

#include "core/char_property.hpp"

namespace Orvanel {

struct text_settings {
    char_property stress_marker{"stress_marker", U'+'};
};

}  // namespace Orvanel
