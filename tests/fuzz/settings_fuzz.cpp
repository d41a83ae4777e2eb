// Any bytes as a key=value settings file and as "config.json", applied to a
// registry laid out like the engine's (its own groups at the top, a language's
// under two names with fall-backs to them, a voice's falling back on the
// language's) with settings of every kind. Loading never fails on bad lines
// or values, and afterwards:
//  - every number lies in its range and every code point is one;
//  - the JSON image of the exported settings, applied as config.json, gives
//    the same image again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/json/serialize.hpp>

#include "core/bool_property.hpp"
#include "core/char_property.hpp"
#include "core/charset_property.hpp"
#include "core/quality_setting.hpp"
#include "core/settings_registry.hpp"
#include "core/stream_settings.hpp"
#include "core/string_property.hpp"
#include "core/stringset_property.hpp"
#include "core/text_settings.hpp"
#include "core/verbosity_settings.hpp"
#include "core/voice_settings.hpp"
#include "fuzz_support.hpp"
#include "synthesis/enum_string_property.hpp"
#include "synthesis/sample_rate_property.hpp"
#include "synthesis/voice_info.hpp"

namespace {

using namespace Orvanel;
using fuzz::check;

struct language_settings {
    bool_property enabled{"enabled", true};
    voice_settings voice;
    char_property stress_marker{"stress_marker", U'+'};
};

struct voice_description {
    voice_description() {
        gender.add_name("unknown", Orvanel_voice_gender_unknown);
        gender.add_name("male", Orvanel_voice_gender_male);
        gender.add_name("female", Orvanel_voice_gender_female);
        for (const char* type : {"spell", "number", "date"}) utterance_type.add_name(type);
    }
    string_property name{"name", "Anna"};
    sample_rate_property sample_rate;
    c_enum_property<Orvanel_voice_gender> gender{"gender", Orvanel_voice_gender_unknown};
    stringset_property extra_utt_types{"extra_utt_types"};
    enum_string_property utterance_type{"utterance_type"};
    voice_settings voice;
};

// The settings and their registry, made once: an empty config.json puts every
// setting back to its default before each input.
struct settings {
    settings() {
        language.voice.default_to(engine_voice);
        language.stress_marker.set_fallback(&text.stress_marker);
        voice.voice.default_to(language.voice);
        const std::initializer_list<abstract_property*> exported = {
            &engine_voice.max_rate,     &engine_voice.max_volume,    &verbosity.punctuation_mode,
            &verbosity.indicate_capitals, &quality,                 &text.stress_marker,
            &stream.fixed_size,          &language.enabled,          &language.stress_marker,
            &voice.voice.default_rate,   &voice.voice.default_pitch, &voice.name,
            &voice.gender,               &voice.extra_utt_types,     &voice.utterance_type};
        for (abstract_property* s : exported) s->set_exported(true);

        engine_voice.register_settings(registry, "");
        const std::initializer_list<abstract_property*> engine_own = {
            &text.stress_marker, &verbosity.punctuation_mode, &verbosity.punctuation_list,
            &verbosity.indicate_capitals, &prefer_primary_language, &quality, &stream.fixed_size, &stream.view_size};
        for (abstract_property* s : engine_own) registry.register_setting(*s);
        // A language is filed under its codes and its name; a name may hold
        // two settings.
        for (const char* prefix : {"languages.rus", "languages.ru"}) {
            registry.register_setting(language.enabled, prefix);
            language.voice.register_settings(registry, prefix);
            registry.register_setting(language.stress_marker, prefix);
        }
        registry.register_setting(shadow_enabled, "languages.ru");
        const std::string voice_prefix = "voices.anna";
        const std::initializer_list<abstract_property*> voice_own = {&voice.name, &voice.sample_rate, &voice.gender,
                                                                     &voice.extra_utt_types, &voice.utterance_type};
        for (abstract_property* s : voice_own) registry.register_setting(*s, voice_prefix);
        voice.voice.register_settings(registry, voice_prefix);
    }

    // Each number in its range and each code point a code point.
    void check_values() {
        auto in_range = [](const auto& s) {
            const auto v = s.get();
            check(!(v < s.get_minimum()) && !(s.get_maximum() < v), "a number stays in its range", s.get_name());
        };
        for (voice_settings* group : {&engine_voice, &language.voice, &voice.voice})
            for (auto* s : group->all()) in_range(*s);
        in_range(stream.fixed_size);
        in_range(stream.view_size);
        for (const char_property* s : {&text.stress_marker, &language.stress_marker}) {
            const std::uint32_t c = s->get();
            check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF), "a code point", s->get_name());
        }
        for (std::uint32_t c : verbosity.punctuation_list.get()) check(c <= 0x10FFFF, "a punctuation code point");
    }

    settings_registry registry;
    voice_settings engine_voice;
    text_settings text;
    verbosity_settings verbosity;
    bool_property prefer_primary_language{"prefer_primary_language", false};
    quality_setting quality;
    stream_settings stream;
    language_settings language;
    bool_property shadow_enabled{"enabled", false};
    voice_description voice;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static settings s;
    s.registry.load_json_config_text("{}");
    try {
        s.registry.load_settings_text(text, "fuzz.conf");
    } catch (const std::exception&) {
        // Passed on after it was logged: an error of the stream or a setting.
    }
    s.check_values();
    s.registry.load_json_config_text(text);
    s.check_values();

    boost::json::object image;
    try {
        image = s.registry.export_json();
    } catch (const std::out_of_range&) {
        return 0;  // an enumeration value without a name
    }
    s.registry.load_json_config_text(boost::json::serialize(image));
    s.check_values();
    const boost::json::object again = s.registry.export_json();
    check(again == image, "the image reads back as itself", boost::json::serialize(image) + " / " +
                                                                 boost::json::serialize(again));
    return 0;
}
