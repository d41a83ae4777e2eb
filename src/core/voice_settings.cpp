/*
 * Keeps the eleven voice settings in one fixed order, so default_to can pair each setting with its
 * counterpart by index and register_settings can add them in that order.
 */
#include "core/voice_settings.hpp"

namespace Orvanel {

std::array<numeric_property<double>*, voice_settings::size> voice_settings::all() {
    return {&default_rate,   &min_rate,   &max_rate,   &default_pitch,    &min_pitch,     &max_pitch,
            &default_volume, &min_volume, &max_volume, &cap_pitch_factor, &min_sonic_rate};
}

void voice_settings::default_to(voice_settings& other) {
    auto mine = all();
    auto theirs = other.all();
    // Both arrays come from all(), so index i names the same setting in both groups.
    for (std::size_t i = 0; i < size; ++i) mine[i]->set_fallback(theirs[i]);
}

void voice_settings::register_settings(settings_registry& registry, const std::string& prefix) {
    for (auto* setting : all()) registry.register_setting(*setting, prefix);
}

}  // namespace Orvanel
