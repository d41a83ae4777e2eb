/*
 * Checks how "+"-joined voice names and ids become a voice profile, and which profiles the engine
 * keeps. The fixture installs Russian, English and Tatar and four voices, Ilnur with the explicit
 * id "il"; each test writes an engine configuration before building the engine, since the engine
 * reads it once at construction.
 */
#include "synthesis/voice_profile.hpp"

#include <gtest/gtest.h>

#include "synthesis_fixture.hpp"

namespace Orvanel {
namespace {

using test::voice_folder;
using test::voice_in;


struct profile_fixture : test::synthesis_fixture {
    profile_fixture() {
        data.add_language("ru", test::built_in_language("Russian"));
        data.add_language("en", test::built_in_language("English"));
        data.add_language("tt", test::built_in_language("Tatar"));
        data.add_voice("anna", voice_in("Anna", "Russian"));
        data.add_voice("boris", voice_in("Boris", "Russian"));
        data.add_voice("tessa", voice_in("Tessa-Lyn", "English"));
        // The third argument sets the id "il", so rows can reach Ilnur by id as well as by name.
        data.add_voice("ilnur", voice_in("Ilnur", "Tatar", "il"));
    }
};

// Names in profile order, which the rows expect to follow the text's order.
std::vector<std::string> voice_names(const voice_profile& profile) {
    std::vector<std::string> names;
    for (const auto& v : profile.voices) names.push_back(v->get_name());
    return names;
}

TEST(VoiceProfile, IsMadeFromNamesAndIds) {
    profile_fixture f;
    // Boris is disabled by his display name, so his parts are dropped from every profile.
    f.write_config_json(R"({"voices": {"Boris": {"enabled": "false"}}})");
    engine e(f.params());
    struct row {
        std::string text, name;
        std::vector<std::string> voices;
    };
    // Parts are trimmed and matched by id exactly or by name without case; unknown, disabled,
    // repeated and empty parts are dropped, the profile name joins the kept display names with
    // "+", and a text with nothing kept gives an empty name and no voices.
    const row rows[] = {
        {"anna+tessa-lyn", "Anna+Tessa-Lyn", {"Anna", "Tessa-Lyn"}},
        {"  Tessa-Lyn +\tANNA ", "Tessa-Lyn+Anna", {"Tessa-Lyn", "Anna"}},
        {"il+anna", "Ilnur+Anna", {"Ilnur", "Anna"}},
        {"IL+anna", "Anna", {"Anna"}},  // ids are exact
        {"nobody+anna", "Anna", {"Anna"}},
        {"anna+boris+ilnur", "Anna+Ilnur", {"Anna", "Ilnur"}},  // Boris is disabled
        {"anna+anna", "Anna", {"Anna"}},
        {"++anna++", "Anna", {"Anna"}},
        {"boris", "", {}},
        {"", "", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        auto profile = make_voice_profile(e.get_voice_list(), r.text);
        EXPECT_EQ(profile.name, r.name);
        EXPECT_EQ(voice_names(profile), r.voices);
    }
}

TEST(VoiceProfile, TheEngineKeepsOnePerEnabledVoiceAndOnePerConfiguredEntry) {
    struct row {
        std::string config;
        std::vector<std::string> profiles;
    };
    // Rows show the kept profiles in name order; entries equal without case collapse to one, and
    // an entry reduced to one voice, like "ilnur+anna+boris" with Tatar and Anna off, merges with
    // that voice's own profile.
    const row rows[] = {
        {"{}", {"Anna", "Boris", "Ilnur", "Tessa-Lyn"}},
        {R"({"voice_profiles": ""})", {"Anna", "Boris", "Ilnur", "Tessa-Lyn"}},
        {R"({"voice_profiles": " anna + TESSA-LYN , il+boris+tessa-lyn, anna+boris,nobody "})",
         {"Anna", "Anna+Tessa-Lyn", "Boris", "Ilnur", "Ilnur+Boris+Tessa-Lyn", "Tessa-Lyn"}},
        {R"({"voice_profiles": "anna+tessa-lyn,ANNA+Tessa-Lyn"})",
         {"Anna", "Anna+Tessa-Lyn", "Boris", "Ilnur", "Tessa-Lyn"}},
        {R"({"languages": {"tat": {"enabled": "false"}}, "voices": {"anna": {"enabled": "false"}},
             "voice_profiles": "ilnur+anna+boris"})",
         {"Boris", "Tessa-Lyn"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.config);
        profile_fixture f;
        f.write_config_json(r.config);
        engine e(f.params());
        std::vector<std::string> names;
        for (const auto& profile : e.get_profiles()) {
            names.push_back(profile.name);
            // Every profile the engine keeps has at least one voice.
            EXPECT_FALSE(profile.voices.empty());
        }
        EXPECT_EQ(names, r.profiles);
    }
}

}  // namespace
}  // namespace Orvanel
