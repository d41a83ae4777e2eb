/*
 * Checks how voice folders become a voice list and how each voice reads its description: which
 * folder wins per id, which broken descriptions are skipped with which level-4 messages, lookup by
 * id and by name, settings registration, and that a voice and its description don't own each
 * other. The fixture installs Russian and English, optionally disables English, writes each voice
 * folder, then builds the language list before the voice list, because each voice's language is
 * resolved against the language list when the voice list is built. logged() filters the shared
 * test logger down to the voice_list lines at one level.
 */
#include "synthesis/voice_list.hpp"

#include <optional>
#include <stdexcept>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "languages/language_front_ends.hpp"
#include "synthesis/voice.hpp"
#include "synthesis_fixture.hpp"

namespace Orvanel {
namespace {

using test::voice_folder;
using test::voice_in;


// Russian and English installed; the voices written as <data>/voices/v0, v1, ...
struct voice_list_fixture : test::synthesis_fixture {
    // English is disabled here, before the voice list exists, so a test can see voices of a
    // disabled language refused at construction rather than later.
    explicit voice_list_fixture(const std::vector<voice_folder>& voices, bool english_enabled = true) {
        data.add_language("ru", test::built_in_language("Russian"));
        data.add_language("en", test::built_in_language("English"));
        languages.emplace(find_resource_dirs(params(), "language"), t / "dicts", logger, language_front_ends());
        languages->find("English")->second->get_enabled().set_value(english_enabled);
        for (std::size_t i = 0; i < voices.size(); ++i)
            folders.push_back(data.add_voice("v" + std::to_string(i), voices[i]));
        // Both members are optional so they can be built in this order and so a test can destroy
        // the list on its own, as the ownership test does.
        list.emplace(folders, *languages, logger);
    }

    // The messages logged at the level, in order.
    std::vector<std::string> logged(int level) const {
        std::vector<std::string> result;
        for (const auto& [tag, l, message] : logger->lines())
            if (tag == "voice_list" && l == level) result.push_back(message);
        return result;
    }

    std::vector<std::string> folders;
    std::optional<language_list> languages;
    std::optional<voice_list> list;
};

// Version tags have the form id.format.revision; voice_in without numbers writes format 3 and
// revision 0, as "borin_xl.3.0" shows.
TEST(VoiceList, KeepsTheNewestFolderOfEachVoice) {
    voice_folder no_name = voice_in("", "Russian");
    voice_folder no_language = voice_in("Nadia", "");
    voice_folder climbing = voice_in("..", "Russian");
    voice_folder slashed_id = voice_in("Olga", "Russian");
    slashed_id.id = "x/y";
    struct expected_voice {
        std::string name, id;
        std::size_t folder;
        std::string version_tag;
    };
    struct row {
        const char* what;
        std::vector<voice_folder> voices;
        std::vector<expected_voice> expected;
        std::vector<std::string> skipped;  // level-4 messages
    };
    // The rows show that replacing an earlier, older folder logs nothing, while a folder that
    // loses to one already listed is logged as "Unsupported voice format", the same message as a
    // format below 3.
    const row rows[] = {
        {"the higher revision wins, listed last",
         {voice_in("Anna", "Russian", 3, 5), voice_in("Anna", "Russian", 3, 7)},
         {{"Anna", "anna", 1, "anna.3.7"}},
         {}},
        {"the higher revision wins, listed first",
         {voice_in("Anna", "Russian", 3, 7), voice_in("Anna", "Russian", 3, 5)},
         {{"Anna", "anna", 0, "anna.3.7"}},
         {"Unsupported voice format"}},
        {"of equal folders the first wins",
         {voice_in("Anna", "Russian", 3, 2), voice_in("Anna", "Russian", 3, 2)},
         {{"Anna", "anna", 0, "anna.3.2"}},
         {"Unsupported voice format"}},
        {"a higher format beats any revision",
         {voice_in("Anna", "Russian", 3, 99), voice_in("Anna", "Russian", 4, 0)},
         {{"Anna", "anna", 1, "anna.4.0"}},
         {}},
        {"formats below 3 are not read", {voice_in("Anna", "Russian", 2, 9)}, {}, {"Unsupported voice format"}},
        {"names that differ in case share one entry",
         {voice_in("Anna", "Russian", 3, 9), voice_in("ANNA", "English", 3, 1)},
         {{"ANNA", "anna", 1, "anna.3.1"}},
         {}},
        {"broken descriptions are skipped, the others stay",
         {no_name, no_language, voice_in("Borin-XL", "English"), voice_in("Mira", "Klingon"), climbing, slashed_id},
         {{"Borin-XL", "borin_xl", 2, "borin_xl.3.0"}},
         {"Voice info creation failed", "Voice name is not set", "Voice info creation failed",
          "Voice language is not set", "Voice info creation failed", "Voice language is not set",
          "Voice info creation failed", "Voice name is not a plain path component", "Voice info creation failed",
          "Voice id is not a plain path component"}},
    };
    // Each row builds a fresh fixture, so folders and log lines never carry over between rows.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        voice_list_fixture f(r.voices);
        ASSERT_EQ(f.list->size(), r.expected.size());
        auto entry = f.list->begin();
        for (const auto& e : r.expected) {
            const voice_info& info = *entry->second;
            EXPECT_EQ(info.get_name(), e.name);
            EXPECT_EQ(info.get_id(), e.id);
            EXPECT_EQ(info.get_data_path(), f.folders[e.folder]);
            EXPECT_EQ(info.get_version_tag(), e.version_tag);
            // The alias map takes each id to the display name of the folder that won, e.g. "anna"
            // to "ANNA" in the case-sharing row.
            EXPECT_EQ(f.list->get_aliases().at(e.id), e.name);
            ++entry;
        }
        // Each skipped description logs a pair, "Voice info creation failed" then the reason; an
        // unknown language such as "Klingon" gives the same reason as an empty one.
        EXPECT_EQ(f.logged(4), r.skipped);
    }
}

TEST(VoiceList, AFolderWithoutVoiceInfoIsUnsupported) {
    voice_list_fixture f({});
    // A second list is built from one folder with no description, reusing the fixture's languages
    // and logger; the fixture's own list is empty, so every level-4 line comes from this list.
    voice_list list({f.t.make_folder("data/voices/empty")}, *f.languages, f.logger);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(f.logged(4), std::vector<std::string>{"Unsupported voice format"});
}

TEST(VoiceList, SkipsPathsThatAreNotFoldersSilently) {
    voice_list_fixture f({voice_in("Anna", "Russian")});
    // A missing path and a plain file are passed over without any "Path: " log line, while the
    // real voice folder is listed with a level-2 line.
    std::vector<std::string> folders = {f.t / "missing", f.t.write("file", "x"), f.folders[0]};
    voice_list list(folders, *f.languages, f.logger);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(f.logger->count_starting("Path: " + f.t / "missing"), 0u);
    EXPECT_EQ(f.logger->count_starting("Path: " + f.t / "file"), 0u);
    EXPECT_TRUE(f.logger->has("voice_list", 2, "Voice resource: Anna, format: 3, revision: 0"));
}

// The rows show how ids are made: without an explicit id, "Tessa-Lyn" becomes "tessa_lyn" (lower
// case, hyphen to underscore), but an explicit "Tessa-L" is only lowered to "tessa-l". Language
// names match without case.
TEST(VoiceInfo, ReadsItsDescription) {
    struct row {
        std::string name, language;
        std::optional<std::string> id;
        std::string extra;
        std::string expected_id, expected_language;
        sample_rate_t rate;
        Orvanel_voice_gender gender;
        std::string country;
        std::set<std::string> utt_types;
    };
    // Description keys as the rows read them: "22K" gives 22050, "24k" 24000, "96k" 96000, and no
    // sample_rate gives 24000; gender matches without case and an unknown word gives unknown; the
    // empty item in "ssml,,text" is dropped; unknown keys such as android_id are ignored.
    const row rows[] = {
        {"Tessa-Lyn", "English", std::nullopt, "", "tessa_lyn", "English", 24000, Orvanel_voice_gender_unknown, "", {}},
        {"Tessa-Lyn", "english", "Tessa-L", "", "tessa-l", "English", 24000, Orvanel_voice_gender_unknown, "", {}},
        {"Anna",
         "russian",
         std::nullopt,
         "sample_rate = 22K\ngender = Female\ncountry = RUS/RU\nextra_utt_types = ssml,,text\nandroid_id = x\n",
         "anna",
         "Russian",
         22050,
         Orvanel_voice_gender_female,
         "RUS/RU",
         {"ssml", "text"}},
        {"Anna",
         "Russian",
         std::nullopt,
         "sample_rate = 24k\ngender = robot\nenabled = false\nprofile = x\n",
         "anna",
         "Russian",
         24000,
         Orvanel_voice_gender_unknown,
         "",
         {}},
        {"Anna",
         "Russian",
         std::nullopt,
         "sample_rate = 96k\ngender = male\n",
         "anna",
         "Russian",
         96000,
         Orvanel_voice_gender_male,
         "",
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name + " " + r.extra);
        voice_folder folder = voice_in(r.name, r.language);
        // A nullopt id makes the voice derive its id from its name.
        folder.id = r.id;
        folder.extra_info = r.extra;
        voice_list_fixture f({folder});
        ASSERT_EQ(f.list->size(), 1u);
        const voice_info& info = *f.list->begin()->second;
        EXPECT_EQ(info.get_id(), r.expected_id);
        EXPECT_EQ(info.get_format(), 3u);
        // The language is compared as the same shared object held by the language list, not as a
        // copy.
        EXPECT_EQ(info.get_language(), f.languages->find(r.expected_language)->second);
        EXPECT_EQ(info.sample_rate.get(), r.rate);
        EXPECT_EQ(info.gender.get(), r.gender);
        EXPECT_EQ(info.country.get(), r.country);
        EXPECT_EQ(info.extra_utt_types.get(), r.utt_types);
        // Only the engine's configuration sets these.
        EXPECT_TRUE(info.is_enabled());
        EXPECT_EQ(info.profile.get(), "");
        EXPECT_EQ(info.get_stream_settings(), nullptr);
    }
}

TEST(VoiceInfo, NeedsAnEnabledLanguage) {
    // A disabled language is refused with the same message pair as a missing one, and the voice is
    // left out of the list.
    voice_list_fixture f({voice_in("Tessa", "English")}, false);
    EXPECT_TRUE(f.list->empty());
    EXPECT_EQ(f.logged(4), (std::vector<std::string>{"Voice info creation failed", "Voice language is not set"}));
}

// is_enabled follows the language at each call: disabling English after the list is built disables
// Tessa at once.
TEST(VoiceInfo, IsEnabledWithItsLanguage) {
    voice_list_fixture f({voice_in("Tessa", "English"), voice_in("Anna", "Russian")});
    auto& tessa = *f.list->find("tessa")->second;
    EXPECT_TRUE(tessa.is_enabled());
    f.languages->find("English")->second->get_enabled().set_value(false);
    EXPECT_FALSE(tessa.is_enabled());
    // Once disabled through its language, the voice is no longer found by its name.
    EXPECT_EQ(f.list->find("Tessa"), f.list->end());
    f.list->find("anna")->second->enabled.set_value(false);
    EXPECT_EQ(f.list->find_enabled("Anna"), f.list->end());
}

// "borin_xl" matches the id exactly and "borin-xl" matches the name without case; "BORIN_XL"
// matches neither, since ids are compared with case and it differs from the name by its
// underscore.
TEST(VoiceList, FindsVoicesByIdExactlyAndByNameWithoutCase) {
    voice_folder borin = voice_in("Borin-XL", "English");
    voice_list_fixture f({borin, voice_in("Anna", "Russian")});
    EXPECT_EQ(f.list->find("borin_xl")->second->get_name(), "Borin-XL");
    EXPECT_EQ(f.list->find("borin-xl")->second->get_name(), "Borin-XL");
    EXPECT_EQ(f.list->find("BORIN_XL"), f.list->end());
    EXPECT_EQ(f.list->find_enabled("aNNa")->second->get_name(), "Anna");
}

TEST(VoiceInfo, RegistersItsSettingsUnderItsIdAndName) {
    voice_folder borin = voice_in("Borin-XL", "English");
    voice_list_fixture f({borin});
    voice_info& info = *f.list->begin()->second;
    settings_registry registry;
    info.register_settings(registry);
    // Only the id group appears in the export, with its defaults; enabled is absent from the
    // image.
    const auto image = boost::json::parse(R"({"voices": {"borin_xl": {
        "default_rate": 1.0, "default_pitch": 1.0, "default_volume": 1.0,
        "profile": "", "force_local_english": "false", "eq": "none"}}})");
    EXPECT_EQ(boost::json::value(registry.export_json()), image);

    // A settings file may name the voice by id, by name, or by name in any case, and each reaches
    // the same settings; both are reset after each prefix so every prefix must set them anew.
    for (const char* prefix : {"borin_xl", "Borin-XL", "BORIN-xl"}) {
        SCOPED_TRACE(prefix);
        registry.load_settings_file(
            f.t.write("s.ini", std::string("voices.") + prefix + ".enabled = no\nvoices." + prefix + ".eq = bright\n"));
        EXPECT_FALSE(info.is_enabled());
        EXPECT_EQ(info.eq.get(), "bright");
        info.enabled.reset();
        info.eq.reset();
    }
    // The voice's group falls back on its language's.
    f.languages->begin()->second->get_voice_settings().default_pitch.set_value(1.5);
    // The voice's default_pitch, never set on the voice, reads the language group's value, 1.5.
    EXPECT_DOUBLE_EQ(info.get_voice_settings().default_pitch.get(), 1.5);
}

// The voice holds its description only weakly: asking for the instance twice gives the same voice
// and adds no owner, and once the last owners, the test's pointer and the list, are gone, get_info
// returns null.
TEST(Voice, AndItsDescriptionDoNotKeepEachOtherAlive) {
    voice_list_fixture f({voice_in("Anna", "Russian")});
    std::shared_ptr<voice_info> info = f.list->begin()->second;
    // The baseline owner count, against which each later step must add nothing.
    const auto owners = info.use_count();
    // The description's own voice comes with one unloaded synthesis instance.
    const std::shared_ptr<voice> first = resource_info_get_instance(*info);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_info(), info);
    EXPECT_EQ(first->instance_count(), 1u);
    EXPECT_EQ(resource_info_get_instance(*info), first);
    EXPECT_EQ(info.use_count(), owners);
    auto v = std::make_shared<voice>(info, nullptr);
    EXPECT_EQ(info.use_count(), owners);
    EXPECT_EQ(v->get_info(), info);
    std::weak_ptr<voice_info> watch = info;
    info.reset();
    f.list.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(v->get_info(), nullptr);
}

}  // namespace
}  // namespace Orvanel
