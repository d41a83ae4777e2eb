/*
 * Checks language_info through test_info, a subclass that only supplies the language id. The tests
 * cover the defaults of a new object, refusal of an empty data path, and the search for a packaged
 * user dictionary under the data folder. They also cover letter ranges, registration of the
 * settings under several prefixes, fallback to the engine's setting groups, and the error raised
 * when a language front end is requested. temp_folder gives each test its own data folder on disk.
 */
#include "language/language_info.hpp"

#include <map>
#include <optional>
#include <stdexcept>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

using test::temp_folder;

class test_info : public language_info {
public:
    // userdict_path has a default, so tests that do not use it can pass two arguments.
    test_info(const std::string& name, const std::string& data_path, const std::string& userdict_path = "/dicts/x")
        : language_info(name, data_path, userdict_path) {}
    unsigned get_ms_language_id() const override { return 0; }
};

TEST(LanguageInfo, StartsEmptyAndKeepsItsFolders) {
    // Every derived value starts empty or at a default; the defaults include pseudo-English on and
    // the stress marker '+'.
    temp_folder t;
    test_info info("Russian", t.path(), "/config/dicts/Russian");
    EXPECT_EQ(info.get_name(), "Russian");
    EXPECT_EQ(info.get_data_path(), t.path());
    EXPECT_EQ(info.get_userdict_path(), "/config/dicts/Russian");
    EXPECT_EQ(info.get_version_tag(), "");
    EXPECT_EQ(info.get_language_name(), "");
    EXPECT_EQ(info.get_list(), nullptr);
    EXPECT_EQ(info.get_system_dictionary_path(), "");
    EXPECT_EQ(info.get_user_dictionary_path(), "");
    EXPECT_TRUE(info.alpha2_code.empty() && info.alpha3_code.empty());
    EXPECT_TRUE(info.letters.empty() && info.vowels.empty() && info.extra_letters.empty());
    EXPECT_TRUE(info.is_enabled());
    EXPECT_TRUE(info.get_use_pseudo_english().get());
    EXPECT_EQ(info.get_text_settings().stress_marker.get(), U'+');
    EXPECT_FALSE(info.has_flag_one());
    EXPECT_FALSE(info.has_flag_two());
    EXPECT_FALSE(info.accepts_stress_marks());
    EXPECT_EQ(info.get_country(), "");
    EXPECT_FALSE(info.get_last_package_record());
}

TEST(LanguageInfo, AnEmptyDataPathIsRefused) {
    try {
        // The constructor rejects an empty data path with this message.
        test_info info("Russian", "");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Empty path component");
    }
}

TEST(LanguageInfo, FindsThePackagedUserDictionarySource) {
    struct row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name -> content; "/" ending: a folder
        std::string source;                                      // name of the chosen file, empty: none
        std::uint64_t version;
    };
    const row rows[] = {
        {"no userdict folder", {}, "", 0},
        {"empty src folder", {{"userdict/src/", ""}}, "", 0},
        {"declared revision", {{"userdict/src/main.txt", "; V 12\nрусский = ру+сский\n"}}, "main.txt", 12},
        {"no declared revision", {{"userdict/src/main.txt", "word = w+ord\n"}}, "main.txt", 1},
        {"first of several files",
         {{"userdict/src/b.txt", ";V 3\n"}, {"userdict/src/a.txt", ";V 2\n"}, {"userdict/src/c.txt", ";V 4\n"}},
         "a.txt",
         2},
        {"sub-folders are passed over", {{"userdict/src/0-folder/", ""}, {"userdict/src/z.txt", ";V 9\n"}}, "z.txt", 9},
        {"files beside src do not count", {{"userdict/other.txt", ";V 5\n"}}, "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        temp_folder t;
        for (const auto& [name, content] : r.files) {
            // A name ending in '/' makes a folder instead of a file.
            if (name.back() == '/')
                t.make_folder(name);
            else
                t.write(name, content);
        }
        test_info info("Test", t.path());
        EXPECT_EQ(info.get_userdict_source_path(), r.source.empty() ? "" : t / ("userdict/src/" + r.source));
        EXPECT_EQ(info.get_dictionary_version(), r.version);
    }
}

TEST(LanguageInfo, AddLetterRangeInsertsConsecutiveCodePoints) {
    temp_folder t;
    test_info info("Test", t.path());
    // add_letter_range(first, count) adds count consecutive code points, so a count of 0 adds
    // none. letters is a set, so the overlapping ranges 0x61 to 0x63 and 0x62 to 0x64 merge into
    // four letters.
    info.add_letter_range(0x61, 0);
    EXPECT_TRUE(info.letters.empty());
    info.add_letter_range(0x61, 3);
    info.add_letter_range(0x62, 3);
    EXPECT_EQ(info.letters, (std::set<std::uint32_t>{0x61, 0x62, 0x63, 0x64}));
}

// The names under which the language's settings are registered, in order: the
// first one is the one the JSON image uses, so with every setting exported the
// image shows exactly the first prefix; a key=value file reaches all of them.
TEST(LanguageInfo, RegistersItsSettingsUnderEachPrefix) {
    struct row {
        std::string alpha3, alpha2, language_name;
        std::vector<std::string> prefixes;
    };
    // Each of alpha3, alpha2 and the language name gives a prefix only when set. The object's own
    // name, Russian, is used when no language name is set.
    const row rows[] = {
        {"rus", "ru", "", {"rus", "ru", "Russian"}},
        {"", "ru", "", {"ru", "Russian"}},
        {"rus", "", "Russkij", {"rus", "Russkij"}},
        {"", "", "", {"Russian"}},
    };
    const std::vector<std::string> names = {"enabled",        "use_pseudo_english", "default_rate", "min_rate",
                                            "max_rate",       "default_pitch",      "min_pitch",    "max_pitch",
                                            "default_volume", "min_volume",         "max_volume",   "cap_pitch_factor",
                                            "min_sonic_rate", "stress_marker"};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.alpha3 + "/" + r.alpha2 + "/" + r.language_name);
        temp_folder t;
        test_info info("Russian", t.path());
        info.alpha3_code = r.alpha3;
        info.alpha2_code = r.alpha2;
        info.set_language_name(r.language_name);
        settings_registry registry;
        info.register_settings(registry);

        // Exporting all fourteen settings makes every name show in the image. The image holds one
        // languages object with a single member, keyed by the first prefix.
        info.get_enabled().set_exported(true);
        info.get_use_pseudo_english().set_exported(true);
        for (auto* s : info.get_voice_settings().all()) s->set_exported(true);
        info.get_text_settings().stress_marker.set_exported(true);
        const auto image = registry.export_json();
        ASSERT_EQ(image.size(), 1u);
        const auto& languages = image.at("languages").as_object();
        ASSERT_EQ(languages.size(), 1u);
        const auto& own = languages.at(r.prefixes.front()).as_object();
        std::vector<std::string> exported;
        for (const auto& member : own) exported.emplace_back(member.key());
        std::vector<std::string> sorted_names = names;
        std::sort(sorted_names.begin(), sorted_names.end());
        std::sort(exported.begin(), exported.end());
        EXPECT_EQ(exported, sorted_names);

        for (const auto& prefix : r.prefixes) {
            SCOPED_TRACE(prefix);
            // Both values are reset before each load, so each prefix must set them on its own. The
            // second key is upper case, so keys match regardless of case.
            info.get_enabled().reset();
            info.get_voice_settings().max_rate.reset();
            registry.load_settings_file(t.write("settings.ini", "languages." + prefix + ".enabled = off\n" +
                                                                    "LANGUAGES." + prefix + ".MAX_RATE = 3.5\n"));
            EXPECT_FALSE(info.is_enabled());
            EXPECT_DOUBLE_EQ(info.get_voice_settings().max_rate.get(), 3.5);
        }
        info.get_enabled().reset();
        // Keys for another language, or keys with no prefix, leave this language's settings
        // untouched.
        registry.load_settings_file(t.write("settings.ini", "languages.Other.enabled = off\nenabled = off\n"));
        EXPECT_TRUE(info.is_enabled());
    }
}

TEST(LanguageInfo, FallsBackOnTheEnginesGroups) {
    temp_folder t;
    test_info info("Test", t.path());
    voice_settings engine_voice;
    text_settings engine_text;
    // default_to links the groups, so a value set on the engine afterwards is still seen through
    // the language. A value then set on the language itself takes over.
    info.default_to(engine_voice, engine_text);
    engine_voice.default_pitch.set_value(1.7);
    engine_text.stress_marker.set_value(U'\'');
    EXPECT_DOUBLE_EQ(info.get_voice_settings().default_pitch.get(), 1.7);
    EXPECT_EQ(info.get_text_settings().stress_marker.get(), U'\'');
    info.get_text_settings().stress_marker.set_value(U'=');
    EXPECT_EQ(info.get_text_settings().stress_marker.get(), U'=');
}

TEST(LanguageInfo, LanguagesCannotBeLoadedYet) {
    temp_folder t;
    test_info info("Test", t.path());
    try {
        // Asking for the front end of a language raises logic_error naming it.
        resource_info_get_instance(info);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Language front end not available: Test");
    }
}

}  // namespace
}  // namespace Orvanel
