// Punctuation and capital-letter handling, owned by the engine.
#pragma once

#include <cstdint>

#include "core/charset_property.hpp"
#include "core/enum_property.hpp"

enum Orvanel_punctuation_mode : std::int32_t {
    Orvanel_punctuation_none = 1,
    Orvanel_punctuation_all = 2,
    Orvanel_punctuation_some = 3,
};

enum Orvanel_capitals_mode : std::int32_t {
    Orvanel_capitals_off = 1,
    Orvanel_capitals_word = 2,
    Orvanel_capitals_pitch = 3,
    Orvanel_capitals_sound = 4,
};

namespace Orvanel {

struct verbosity_settings {
    verbosity_settings();

    // Words: "none", "some", "all".
    c_enum_property<Orvanel_punctuation_mode> punctuation_mode{"punctuation_mode", Orvanel_punctuation_none};
    // The characters that count as punctuation for punctuation_mode "some".
    charset_property punctuation_list;
    // Words: "off" (also "no", "none", "false"), "word", "pitch", "sound".
    c_enum_property<Orvanel_capitals_mode> indicate_capitals{"indicate_capitals", Orvanel_capitals_off};
};

}  // namespace Orvanel
