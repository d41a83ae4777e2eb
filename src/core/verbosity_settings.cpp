/*
 * Sets up the engine's punctuation and capitals settings: each enum property learns the words it
 * accepts, and the punctuation list starts from a default character set.
 */
#include "core/verbosity_settings.hpp"

namespace Orvanel {

namespace {

std::set<std::uint32_t> default_punctuation() {
    std::set<std::uint32_t> code_points;
    // Each character goes through unsigned char before widening, so no code point can come out
    // negative.
    for (char c : std::string("+=<>~@#$%^&*|")) code_points.insert(static_cast<unsigned char>(c));
    return code_points;
}

}  // namespace

verbosity_settings::verbosity_settings() : punctuation_list("punctuation_list", default_punctuation()) {
    punctuation_mode.add_name("none", Orvanel_punctuation_none);
    punctuation_mode.add_name("some", Orvanel_punctuation_some);
    punctuation_mode.add_name("all", Orvanel_punctuation_all);

    indicate_capitals.add_name("off", Orvanel_capitals_off);
    // Four words map to the same mode, so any of them turns indication off.
    indicate_capitals.add_name("no", Orvanel_capitals_off);
    indicate_capitals.add_name("none", Orvanel_capitals_off);
    indicate_capitals.add_name("false", Orvanel_capitals_off);
    indicate_capitals.add_name("word", Orvanel_capitals_word);
    indicate_capitals.add_name("pitch", Orvanel_capitals_pitch);
    indicate_capitals.add_name("sound", Orvanel_capitals_sound);
}

}  // namespace Orvanel
