// The rate, pitch and volume limits and two factors that the engine, every
// language and every voice own. A language's group falls back on the engine's
// and a voice's on its language's (the owners call default_to). None of them
// is exported by the group itself; the owners mark the ones they show.
#pragma once

#include <array>
#include <string>

#include "core/numeric_property.hpp"
#include "core/settings_registry.hpp"

namespace Orvanel {

struct voice_settings {
    numeric_property<double> default_rate{"default_rate", 1.0, 0.2, 5.0};
    numeric_property<double> min_rate{"min_rate", 0.5, 0.2, 1.0};
    numeric_property<double> max_rate{"max_rate", 2.0, 1.0, 5.0};
    numeric_property<double> default_pitch{"default_pitch", 1.0, 0.5, 2.0};
    numeric_property<double> min_pitch{"min_pitch", 0.5, 0.5, 1.0};
    numeric_property<double> max_pitch{"max_pitch", 2.0, 1.0, 2.0};
    numeric_property<double> default_volume{"default_volume", 1.0, 0.25, 4.0};
    numeric_property<double> min_volume{"min_volume", 0.25, 0.25, 1.0};
    numeric_property<double> max_volume{"max_volume", 2.0, 1.0, 4.0};
    numeric_property<double> cap_pitch_factor{"cap_pitch_factor", 1.3, 0.5, 2.0};
    numeric_property<double> min_sonic_rate{"min_sonic_rate", 1.0, 0.2, 6.0};

    static constexpr std::size_t size = 11;

    // The eleven settings in their fixed order.
    std::array<numeric_property<double>*, size> all();

    // Makes every setting fall back on the same setting of the other group.
    // Only the links change: no value is touched and no lock is taken.
    void default_to(voice_settings& other);

    // Registers the eleven settings, in order, under the prefix.
    void register_settings(settings_registry& registry, const std::string& prefix);
};

}  // namespace Orvanel
