/*
 * Tests the grouped settings: the names, defaults, ranges and clamping of the voice group; how
 * voice groups chained with default_to fall back to one another and register under prefixes in one
 * registry; the words and defaults of the verbosity group; and stream, text and quality settings
 * loaded from an ini file and exported as JSON. Each test builds its own groups and registry.
 * Files are written into a temporary folder that the test owns.
 */
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/quality_setting.hpp"
#include "core/settings_registry.hpp"
#include "core/stream_settings.hpp"
#include "core/text_settings.hpp"
#include "core/verbosity_settings.hpp"
#include "core/voice_settings.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

namespace json = boost::json;

// Rows follow the order that all() returns the settings in, so row i is checked against all()[i].
// The array length is voice_settings::size, so a row missing from the initializer would be
// zero-filled and fail.
TEST(VoiceSettings, NamesDefaultsAndRangesInOrder) {
    struct row {
        const char* name;
        double def, min, max;
    };
    const row rows[voice_settings::size] = {
        {"default_rate", 1.0, 0.2, 5.0},    {"min_rate", 0.5, 0.2, 1.0},       {"max_rate", 2.0, 1.0, 5.0},
        {"default_pitch", 1.0, 0.5, 2.0},   {"min_pitch", 0.5, 0.5, 1.0},      {"max_pitch", 2.0, 1.0, 2.0},
        {"default_volume", 1.0, 0.25, 4.0}, {"min_volume", 0.25, 0.25, 1.0},   {"max_volume", 2.0, 1.0, 4.0},
        {"cap_pitch_factor", 1.3, 0.5, 2.0}, {"min_sonic_rate", 1.0, 0.2, 6.0},
    };
    voice_settings group;
    auto all = group.all();
    for (std::size_t i = 0; i < voice_settings::size; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(all[i]->get_name(), rows[i].name);
        EXPECT_EQ(all[i]->get(), rows[i].def);
        EXPECT_EQ(all[i]->get_minimum(), rows[i].min);
        EXPECT_EQ(all[i]->get_maximum(), rows[i].max);
        EXPECT_FALSE(all[i]->is_exported());
        EXPECT_EQ(all[i]->get_fallback(), nullptr);
        // Clamped at both ends.
        ASSERT_TRUE(all[i]->set_value(100.0));
        EXPECT_EQ(all[i]->get(), rows[i].max);
        ASSERT_TRUE(all[i]->set_value(0.0));
        EXPECT_EQ(all[i]->get(), rows[i].min);
    }
}

// Chain: voice falls back to language, which falls back to engine. An empty prefix registers the
// engine's settings under their bare names, such as "max_rate".
TEST(VoiceSettings, DefaultToAndRegistration) {
    voice_settings engine, language, voice;
    language.default_to(engine);
    voice.default_to(language);
    settings_registry registry;
    engine.register_settings(registry, "");
    language.register_settings(registry, "languages.Russian");
    voice.register_settings(registry, "voices.Anna");

    // Neither language nor voice has its own min_pitch yet, so the voice reads 0.75 through the
    // language from the engine. Once the language is set, the voice finds 0.9 there first.
    ASSERT_TRUE(engine.min_pitch.set_value(0.75));
    EXPECT_EQ(voice.min_pitch.get(), 0.75);
    ASSERT_TRUE(language.min_pitch.set_value(0.9));
    EXPECT_EQ(voice.min_pitch.get(), 0.9);
    EXPECT_EQ(engine.min_pitch.get(), 0.75);  // setting the first group leaves the other alone
    // is_set(false) counts only the voice's own value; is_set(true) also counts a value found
    // along the fallback chain.
    EXPECT_FALSE(voice.min_pitch.is_set(false));
    EXPECT_TRUE(voice.min_pitch.is_set(true));
    EXPECT_EQ(voice.max_rate.get_fallback(), &language.max_rate);
    EXPECT_EQ(voice.min_sonic_rate.get_fallback(), &language.min_sonic_rate);

    test::temp_folder t;
    // Keys match without regard to case, so these lines reach the groups registered as
    // "voices.Anna" and "languages.Russian". A max_volume of 9 is stored on the language, clamped
    // to its maximum of 4.0, and read by the voice through the fallback.
    registry.load_settings_file(t.write("a.ini", "voices.anna.default_rate = 3\nLANGUAGES.russian.max_volume = 9\n"));
    EXPECT_EQ(voice.default_rate.get(), 3.0);
    EXPECT_EQ(voice.max_volume.get(), 4.0);  // through the language, clamped there

    // Only exported settings are written. The engine's appear at the top level and the voice's
    // inside the objects built from its prefix. Reals are written in exponent form, and exported
    // settings still at their defaults, such as default_pitch, are written too.
    engine.max_rate.set_exported(true);
    engine.max_volume.set_exported(true);
    for (auto* s : {&voice.default_rate, &voice.default_pitch, &voice.default_volume}) s->set_exported(true);
    EXPECT_EQ(json::serialize(registry.export_json()),
              R"({"max_rate":2E0,"max_volume":2E0,)"
              R"("voices":{"Anna":{"default_pitch":1E0,"default_rate":3E0,"default_volume":1E0}}})");
}

TEST(VerbositySettings, WordsAndDefaults) {
    verbosity_settings v;
    EXPECT_EQ(v.punctuation_mode.get(), Orvanel_punctuation_none);
    EXPECT_EQ(v.indicate_capitals.get(), Orvanel_capitals_off);
    EXPECT_EQ(json::serialize(v.punctuation_list.to_json()),
              R"(["#","$","%","&","*","+","<","=",">","@","^","|","~"])");
    EXPECT_EQ(v.punctuation_mode.to_json(), json::value("none"));
    EXPECT_EQ(v.indicate_capitals.to_json(), json::value("off"));

    struct row {
        const char* word;
        std::int32_t value;
        const char* written;
    };
    // Words are matched regardless of case; to_json writes each value's lower-case word.
    const row modes[] = {{"some", 3, "some"}, {"ALL", 2, "all"}, {"None", 1, "none"}};
    for (const auto& r : modes) {
        SCOPED_TRACE(r.word);
        ASSERT_TRUE(v.punctuation_mode.set_from_string(r.word));
        EXPECT_EQ(v.punctuation_mode.get(), r.value);
        EXPECT_EQ(v.punctuation_mode.to_json(), json::value(r.written));
    }
    // Four words map to value 1, and to_json writes only "off" for it.
    const row capitals[] = {{"off", 1, "off"},     {"no", 1, "off"},      {"none", 1, "off"},
                            {"false", 1, "off"},   {"Word", 2, "word"},   {"pitch", 3, "pitch"},
                            {"SOUND", 4, "sound"}};
    for (const auto& r : capitals) {
        SCOPED_TRACE(r.word);
        ASSERT_TRUE(v.indicate_capitals.set_from_string(r.word));
        EXPECT_EQ(v.indicate_capitals.get(), r.value);
        EXPECT_EQ(v.indicate_capitals.to_json(), json::value(r.written));
    }
    // "true" is not one of the capitals words and "most" is not a punctuation mode, so both are
    // rejected.
    EXPECT_FALSE(v.indicate_capitals.set_from_string("true"));
    EXPECT_FALSE(v.punctuation_mode.set_from_string("most"));
}

TEST(StreamAndTextSettings, NamesDefaultsAndRanges) {
    stream_settings s;
    text_settings text;
    quality_setting quality;
    EXPECT_EQ(s.fixed_size.get(), 1u);
    EXPECT_EQ(s.view_size.get(), 3u);
    EXPECT_EQ(text.stress_marker.get(), U'+');
    EXPECT_EQ(text.stress_marker.get_name(), "stress_marker");

    settings_registry registry;
    // Registered without a prefix, so the file's keys such as "stream.fixed_size" are the
    // settings' own dotted names.
    registry.register_setting(s.fixed_size);
    registry.register_setting(s.view_size);
    registry.register_setting(text.stress_marker);
    registry.register_setting(quality);
    for (abstract_property* p : std::initializer_list<abstract_property*>{&s.fixed_size, &s.view_size,
                                                                           &text.stress_marker, &quality})
        p->set_exported(true);
    test::temp_folder t;
    // fixed_size 20 clamps to its maximum 10 and view_size 0 to its minimum 1. The stress marker
    // takes the single code point after "= ", and "max" is a quality word. In the export, dotted
    // names become nested objects and unsigned values are written without an exponent.
    registry.load_settings_file(
        t.write("e.ini", "stream.fixed_size = 20\nstream.view_size = 0\nstress_marker = '\nquality = max\n"));
    EXPECT_EQ(json::serialize(registry.export_json()),
              R"({"quality":"max","stream":{"fixed_size":10,"view_size":1},"stress_marker":"'"})");
}

}  // namespace
}  // namespace Orvanel
