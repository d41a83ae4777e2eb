/*
 * Tests that an engine is built from the language and voice folders under a fixture's data path
 * and extra resource folders. They check the settings it merges from a JSON configuration or from
 * Orvanel.ini, the settings image it exports, and the errors it throws when no language is usable.
 * The installation fixture supplies two languages with two voices each, and most tests build an
 * engine straight from its params. Package-client tests install a factory through
 * set_package_client_factory before constructing the engine, so construction receives a fake
 * client. The engine_holder tests then publish engines and check how dictionary staleness follows
 * the current one.
 */
#include "synthesis/engine.hpp"

#include <stdexcept>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "support/fake_package_client.hpp"
#include "synthesis/engine_holder.hpp"
#include "synthesis_fixture.hpp"

namespace Orvanel {
namespace {

using test::built_in_language;
using test::voice_folder;
using test::voice_in;


// Russian, English and two voices of each.
struct installation : test::synthesis_fixture {
    installation() {
        // The folder id "ru" differs from the language's name. The 4 reappears as the revision in
        // the version tag "Russian.2.4" and in the language_list log line checked below.
        data.add_language("ru", built_in_language("Russian", 4));
        data.add_language("en", built_in_language("English"));
        data.add_voice("anna", voice_in("Anna", "Russian"));
        data.add_voice("boris", voice_in("Boris", "Russian"));
        data.add_voice("tessa", voice_in("Tessa-Lyn", "English"));
        // The third argument gives Borin the id "bxl", under which the exported settings image
        // lists this voice instead of a form of its name.
        data.add_voice("borin", voice_in("Borin", "English", "bxl"));
    }
};

// Collects the keys of any map-like list in its iteration order, so the expected vectors below
// also check that lists are ordered by name, not by folder id.
std::vector<std::string> names_of(const auto& list) {
    std::vector<std::string> names;
    for (const auto& [name, info] : list) names.push_back(name);
    return names;
}

// Profile names in the engine's own order; a disabled voice drops out of them, and a combined
// profile such as "Anna+Borin" shows up between single voices.
std::vector<std::string> profile_names(const engine& e) {
    std::vector<std::string> names;
    for (const auto& profile : e.get_profiles()) names.push_back(profile.name);
    return names;
}

// Turns a construction into a comparable string: the what() text of any std::exception it throws,
// or "(no error)" when it returns, so table rows can expect success and failure alike.
std::string message_of(const std::function<void()>& build) {
    try {
        build();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Engine, IsBuiltOverTheInstalledLanguagesAndVoices) {
    installation f;
    engine e(f.params());
    EXPECT_EQ(names_of(e.get_language_list()), (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(names_of(e.get_voice_list()), (std::vector<std::string>{"Anna", "Borin", "Boris", "Tessa-Lyn"}));
    EXPECT_EQ(profile_names(e), (std::vector<std::string>{"Anna", "Borin", "Boris", "Tessa-Lyn"}));
    // The tag joins the language name, format 2 and the revision 4 given by the fixture.
    EXPECT_EQ(e.get_language_list().find("Russian")->second->get_version_tag(), "Russian.2.4");
    // Each language's user dictionary lives under the config path's dicts folder, named by
    // language.
    EXPECT_EQ(e.get_language_list().find("Russian")->second->get_userdict_path(), f.t / "config/dicts/Russian");
    EXPECT_EQ(e.get_version(), "2.14.1");
    EXPECT_EQ(e.get_data_path(), f.data.path());
    EXPECT_EQ(e.get_config_path(), f.t / "config");
    // None of the package strings are set in the fixture's params, so no client is requested (see
    // the zero log count below).
    EXPECT_EQ(e.get_package_client(), nullptr);
    // Every voice points at the one stream_settings object the engine owns, not at a copy.
    for (const auto& [name, info] : e.get_voice_list())
        EXPECT_EQ(info->get_stream_settings(), &e.get_stream_settings());

    EXPECT_TRUE(f.logger->has("engine", 2, "creating a new engine"));
    EXPECT_TRUE(f.logger->has("engine", 2, "engine created"));
    EXPECT_TRUE(f.logger->has("language_list", 2, "Language resource: Russian, format: 2, revision: 4"));
    EXPECT_TRUE(f.logger->has("voice_list", 2, "Voice resource: Borin, format: 3, revision: 0"));
    EXPECT_EQ(f.logger->count_starting("getting the package client instance"), 0u);
}

// The image the application shows: the engine's two exported settings and each
// voice's six, under the voice's id.
TEST(Engine, ExportsTheSettingsImage) {
    installation f;
    engine e(f.params());
    const char* voice_settings = R"({"default_rate": 1.0, "default_pitch": 1.0, "default_volume": 1.0,
                                     "profile": "", "force_local_english": "false", "eq": "none"})";
    // Voices appear under their ids: lowercase names, "bxl" for Borin, and "tessa_lyn" for
    // "Tessa-Lyn". Comparing parsed JSON values ignores key order and whitespace.
    const std::string expected = std::string(R"({"max_rate": 2.0, "max_volume": 2.0, "voices": {)") + R"("anna": )" +
                                 voice_settings + R"(, "boris": )" + voice_settings + R"(, "bxl": )" + voice_settings +
                                 R"(, "tessa_lyn": )" + voice_settings + "}}";
    EXPECT_EQ(boost::json::value(e.get_registry().export_json()), boost::json::parse(expected));
}

TEST(Engine, SettingsFallBackFromVoiceToLanguageToEngine) {
    installation f;
    // Languages can be keyed by a code ("rus") or by name ("English"), and voices by id ("anna")
    // or by name ("Tessa-Lyn"); the assertions below show each key reaching its target.
    f.write_config_json(R"({
        "default_rate": 1.5, "default_pitch": 1.2, "stress_marker": "'", "quality": "max",
        "languages": {"rus": {"default_pitch": 0.8}, "English": {"default_volume": 3.0}},
        "voices": {"anna": {"default_pitch": 1.9, "eq": "bright"}, "Tessa-Lyn": {"enabled": "false"}}})");
    engine e(f.params());
    const auto& voices = e.get_voice_list().get_resources();
    auto& anna = *voices.at("Anna");
    auto& boris = *voices.at("Boris");
    auto& borin = *voices.at("Borin");
    // Each value is looked up on the voice first, then its language, then the engine. Anna has no
    // rate of her own, so the engine's 1.5 applies.
    EXPECT_DOUBLE_EQ(anna.get_voice_settings().default_rate.get(), 1.5);    // engine
    EXPECT_DOUBLE_EQ(anna.get_voice_settings().default_pitch.get(), 1.9);   // own
    // Boris has no own pitch; the "rus" language entry's 0.8 wins over the engine's 1.2.
    EXPECT_DOUBLE_EQ(boris.get_voice_settings().default_pitch.get(), 0.8);  // language
    EXPECT_DOUBLE_EQ(borin.get_voice_settings().default_pitch.get(), 1.2);  // engine
    // Borin is English, and the language entry keyed "English" supplies 3.0.
    EXPECT_DOUBLE_EQ(borin.get_voice_settings().default_volume.get(), 3.0);
    EXPECT_EQ(anna.eq.get(), "bright");
    EXPECT_EQ(e.get_language_list().find("English")->second->get_text_settings().stress_marker.get(), U'\'');
    EXPECT_EQ(e.get_quality().get(), quality_max);
    // The string "false" disables the voice; it stays in the voice list but leaves the profiles.
    EXPECT_FALSE(voices.at("Tessa-Lyn")->is_enabled());
    EXPECT_EQ(profile_names(e), (std::vector<std::string>{"Anna", "Borin", "Boris"}));
    const auto image = e.get_registry().export_json();
    // The image carries the effective values after fallback, not only what the file set.
    EXPECT_EQ(image.at("voices").at("anna").at("default_pitch"), boost::json::value(1.9));
    EXPECT_EQ(image.at("voices").at("boris").at("default_pitch"), boost::json::value(0.8));
}

TEST(Engine, ReadsOrvanelIniWhenAskedTo) {
    installation f;
    f.write_config_json(R"({"default_rate": 1.5})");
    // With the JSON file switched off, its 1.5 is ignored in favour of 2.5. Keys under "[later]"
    // do not apply, so Anna keeps the default pitch 1.0. "languages.ru" uses the folder id, and
    // voice_profiles adds the combined profile "Anna+Borin".
    f.t.write("config/Orvanel.ini",
              "default_rate = 2.5\nlanguages.ru.min_rate = 0.3\nvoices.Borin.default_volume = 0.5\n"
              "voice_profiles = anna + borin\n[later]\ndefault_pitch = 1.9\n");
    auto params = f.params();
    params.use_json_config = false;
    engine e(params);
    const auto& voices = e.get_voice_list().get_resources();
    EXPECT_DOUBLE_EQ(voices.at("Anna")->get_voice_settings().default_rate.get(), 2.5);
    EXPECT_DOUBLE_EQ(voices.at("Anna")->get_voice_settings().min_rate.get(), 0.3);
    EXPECT_DOUBLE_EQ(voices.at("Borin")->get_voice_settings().default_volume.get(), 0.5);
    EXPECT_DOUBLE_EQ(voices.at("Anna")->get_voice_settings().default_pitch.get(), 1.0);
    EXPECT_EQ(profile_names(e), (std::vector<std::string>{"Anna", "Anna+Borin", "Borin", "Boris", "Tessa-Lyn"}));

    // An empty config path is rejected when the engine is built, with the message shown.
    params.config_path.clear();
    EXPECT_EQ(message_of([&] { engine again(params); }), "Empty path component");
}

TEST(Engine, RefusesToStartWithoutLanguages) {
    struct row {
        const char* what;
        std::function<void(test::synthesis_fixture&, engine_params&)> set_up;
        std::string error;
    };
    const row rows[] = {
        {"no languages folder", [](auto&, auto&) {}, "No language resources are available"},
        {"only unusable language folders",
         [](test::synthesis_fixture& f, engine_params&) {
             // Overwriting language.info with format 1 makes the built-in Russian language
             // unusable.
             f.data.add_language("ru", test::built_in_language("Russian"));
             f.t.write("data/languages/ru/language.info", "name = Russian\nformat = 1\n");
             // The second language's graph.txt is overwritten with text it cannot read, so neither
             // folder yields a language. The voice alone does not count.
             f.data.add_language("xx", test::data_only_language("Broken"));
             f.t.write("data/languages/xx/graph.txt", "\xFF v");
             f.data.add_voice("anna", voice_in("Anna", "Russian"));
         },
         "No language resources are available"},
        {"the configuration switches every language off",
         [](test::synthesis_fixture& f, engine_params&) {
             f.data.add_language("ru", test::built_in_language("Russian"));
             f.data.add_language("en", test::built_in_language("English"));
             // "false" and "no" both switch a language off, whether the key is a code or a folder
             // id.
             f.write_config_json(R"({"languages": {"rus": {"enabled": "false"}, "en": {"enabled": "no"}}})");
         },
         "No language resources are available"},
        {"only extra folders, none of them a language",
         [](test::synthesis_fixture& f, engine_params& p) {
             // An extra folder without an info file is not a resource, so only empty lists remain.
             p.data_path.clear();
             p.resource_paths = {f.t.make_folder("extra/nothing")};
         },
         "No language resources are available"},
        {"no data folder and no extra folders", [](auto&, engine_params& p) { p.data_path.clear(); }, "(no error)"},
        {"one language left enabled",
         [](test::synthesis_fixture& f, engine_params&) {
             f.data.add_language("ru", test::built_in_language("Russian"));
             f.data.add_language("en", test::built_in_language("English"));
             f.write_config_json(R"({"languages": {"rus": {"enabled": "false"}}})");
         },
         "(no error)"},
    };
    // Each row gets a fresh fixture, so set-ups do not leak into one another.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test::synthesis_fixture f;
        auto params = f.params();
        r.set_up(f, params);
        EXPECT_EQ(message_of([&] { engine e(params); }), r.error);
    }
    test::synthesis_fixture f;
    auto params = f.params();
    // With the data folder present but empty, the thrown type is no_languages.
    EXPECT_THROW(engine e(params), no_languages);
    params.data_path.clear();
    // With no data path and no extra folders there is nothing to look for, so construction
    // succeeds and every list is empty.
    engine empty(params);
    EXPECT_TRUE(empty.get_language_list().empty());
    EXPECT_TRUE(empty.get_voice_list().empty());
    EXPECT_TRUE(empty.get_profiles().empty());
}

TEST(Engine, TakesExtraResourceFoldersThatHoldTheirInfoFile) {
    test::synthesis_fixture f;
    const auto tatar = test::write_language_folder(f.t / "extra/tatar", test::built_in_language("Tatar"));
    const auto anna = test::write_voice_folder(f.t / "extra/anna", voice_in("Anna", "Tatar"));
    const auto empty = f.t.make_folder("extra/empty");
    auto params = f.params();
    params.data_path.clear();
    // The list mixes a language, a voice, an empty folder, a missing path and repeats of the first
    // two.
    params.resource_paths = {tatar, anna, empty, f.t / "extra/missing", tatar, anna};
    // Only folders holding the asked-for info file are kept, in the given order and with
    // duplicates. The empty and missing paths drop out.
    EXPECT_EQ(find_resource_dirs(params, "language"), (std::vector<std::string>{tatar, tatar}));
    EXPECT_EQ(find_resource_dirs(params, "voice"), (std::vector<std::string>{anna, anna}));
    engine e(params);
    EXPECT_EQ(names_of(e.get_language_list()), std::vector<std::string>{"Tatar"});
    EXPECT_EQ(names_of(e.get_voice_list()), std::vector<std::string>{"Anna"});
    // The duplicated folder is logged twice, yet the language list holds a single Tatar.
    EXPECT_EQ(f.logger->count_starting("Path: " + tatar), 2u);
}

TEST(Engine, ListsResourceFoldersInNameOrder) {
    test::synthesis_fixture f;
    // Written in the opposite order; equal versions: the first listed wins.
    f.data.add_language("b-russian", test::built_in_language("Russian", 3));
    f.data.add_language("a-russian", test::built_in_language("Russian", 3));
    f.data.add_voice("z", voice_in("Anna", "Russian"));
    f.data.add_voice("m", voice_in("Anna", "Russian"));
    // A plain file among the voice folders is not listed.
    f.t.write("data/voices/plain-file", "not a folder");
    auto params = f.params();
    EXPECT_EQ(find_resource_dirs(params, "language"),
              (std::vector<std::string>{f.t / "data/languages/a-russian", f.t / "data/languages/b-russian"}));
    EXPECT_EQ(find_resource_dirs(params, "voice"),
              (std::vector<std::string>{f.t / "data/voices/m", f.t / "data/voices/z"}));
    engine e(params);
    // Both folders carry Russian revision 3, and the one listed first by name is kept.
    EXPECT_EQ(e.get_language_list().begin()->second->get_data_path(), f.t / "data/languages/a-russian");
    EXPECT_EQ(e.get_voice_list().begin()->second->get_data_path(), f.t / "data/voices/m");
}

TEST(EngineParams, ReadTheEnvironment) {
    test::synthesis_fixture f;
    {
        // Built with no arguments, the params take relative "data" and "config" paths, empty
        // package strings and a non-null logger.
        engine_params defaults;
        EXPECT_EQ(defaults.data_path, "data");
        EXPECT_EQ(defaults.config_path, "config");
        EXPECT_TRUE(defaults.use_json_config);
        EXPECT_TRUE(defaults.resource_paths.empty());
        EXPECT_TRUE(defaults.package_root.empty() && defaults.package_subdir.empty() && defaults.package_name.empty() &&
                    defaults.package_app_id.empty());
        EXPECT_NE(defaults.logger, nullptr);
    }
    f.data.add_language("en", built_in_language("English"));
    // env_guard sets the variable for this scope. engine_params reads it when constructed, so
    // params made after this point see the new paths.
    test::env_guard data("ORVANEL_DATA_PATH", f.data.path());
    test::env_guard config("ORVANEL_CONFIG_PATH", f.t / "other-config");
    engine_params params;
    EXPECT_EQ(params.data_path, f.data.path());
    EXPECT_EQ(params.config_path, f.t / "other-config");
    engine e(params);
    EXPECT_EQ(e.get_language_list().begin()->second->get_userdict_path(), f.t / "other-config/dicts/English");
    // A path assigned after construction overrides the environment's, and the folder there has no
    // languages.
    params.data_path = f.t / "nowhere";  // the caller's choice wins
    EXPECT_THROW(engine again(params), no_languages);
}

TEST(Engine, AttachesThePackageClientOnlyWhenItsStringsAreSet) {
    struct row {
        std::string root, subdir, name, app_id;
        bool attached;
    };
    // The root may be empty. The client is attached only when subdir, name and app id are all
    // non-empty.
    const row rows[] = {
        {"", "Orvanel", "client", "app", true},    {"/root", "Orvanel", "client", "app", true},
        {"/root", "", "client", "app", false},     {"/root", "Orvanel", "", "app", false},
        {"/root", "Orvanel", "client", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.root + "|" + r.subdir + "|" + r.name + "|" + r.app_id);
        installation f;
        // English is switched off, so it gets no dictionaries from the client.
        f.write_config_json(R"({"languages": {"eng": {"enabled": "false"}}})");
        auto client = std::make_shared<test::fake_package_client>();
        std::vector<std::string> asked;
        // The factory records what it was called with; staying empty proves it was never called.
        set_package_client_factory([&](const std::string& root, const std::string& subdir, const std::string& name,
                                       const std::string& app_id, const std::string& version) {
            asked = {root, subdir, name, app_id, version};
            return client;
        });
        auto params = f.params();
        params.package_root = r.root;
        params.package_subdir = r.subdir;
        params.package_name = r.name;
        params.package_app_id = r.app_id;
        engine e(params);
        EXPECT_EQ(e.get_package_client() != nullptr, r.attached);
        EXPECT_EQ(f.logger->count_starting("getting the package client instance"), r.attached ? 1u : 0u);
        const auto& russian = *e.get_language_list().get_resources().at("Russian");
        const auto& english = *e.get_language_list().get_resources().at("English");
        if (r.attached) {
            // The engine passes its own version as the fifth argument.
            EXPECT_EQ(asked, (std::vector<std::string>{r.root, r.subdir, r.name, r.app_id, "2.14.1"}));
            // The dictionary paths come from the fake client, so they show that an enabled
            // language was given the client.
            EXPECT_EQ(russian.get_system_dictionary_path(), "/cache/dicts/test-dict-Russian-system");
            EXPECT_EQ(russian.get_user_dictionary_path(), "/cache/dicts/test-dict-Russian-user");
        } else {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(russian.get_system_dictionary_path(), "");
        }
        EXPECT_EQ(english.get_system_dictionary_path(), "");  // disabled
    }
}

TEST(Engine, FailsClearlyWithoutAPackageClient) {
    installation f;
    auto params = f.params();
    params.package_subdir = "Orvanel";
    params.package_name = "client";
    params.package_app_id = "app";
    // The strings ask for a client but this test installs no factory, and construction fails with
    // this message.
    EXPECT_EQ(message_of([&] { engine e(params); }), "No package client is available");
}

TEST(EngineHolder, PublishesTheCurrentEngineAndItsPackageClient) {
    installation f;
    // replace returns the engine it displaces, and clearing here starts the test with no current
    // engine.
    engine_holder::instance().replace(nullptr);  // the fixture puts the previous one back
    EXPECT_EQ(current_engine(), nullptr);

    auto client = std::make_shared<test::fake_package_client>();
    // A directory entry for Russian with a system dictionary at version 7.
    client->directory.emplace();
    (*client->directory)["Russian"].system_dictionary = published_dictionary{7, "text"};
    set_package_client_factory([&](auto&&...) { return client; });
    auto params = f.params();
    params.package_subdir = "Orvanel";
    params.package_name = "client";
    params.package_app_id = "app";
    auto first = std::make_shared<engine>(params);
    auto& russian = *first->get_language_list().get_resources().at("Russian");
    // Staleness is reported only for the current engine, and none is published yet.
    EXPECT_FALSE(russian.is_stale());  // no current engine yet

    // Publishing first reports no previous engine.
    EXPECT_EQ(engine_holder::instance().replace(first), nullptr);
    EXPECT_EQ(current_engine(), first);
    // The first check after publishing reports the dictionary as stale. The second returns false,
    // so a check records what it saw.
    EXPECT_TRUE(russian.is_stale());
    EXPECT_FALSE(russian.is_stale());

    // A newer engine without a client: the old one lives on while held.
    auto plain = std::make_shared<engine>(f.params());
    std::weak_ptr<engine> watch = first;
    // Replacing returns the displaced engine, which remains alive while a shared pointer to it is
    // held.
    EXPECT_EQ(engine_holder::instance().replace(plain), first);
    EXPECT_EQ(current_engine(), plain);
    (*client->directory)["Russian"].system_dictionary->version = 8;
    // Version 8 is not reported because first is no longer the current engine.
    EXPECT_FALSE(russian.is_stale());
    first.reset();
    // The holder kept no reference to the displaced engine, so dropping the local pointer destroys
    // it.
    EXPECT_TRUE(watch.expired());
}

// What the application does: an engine over its own data folder, its settings
// image, and the engine published for the rest of the program.
TEST(Engine, TheApplicationsRoad) {
    installation f;
    f.write_config_json(R"({"max_rate": 3.0, "voices": {"anna": {"profile": "Anna+Tessa-Lyn"}}})");
    // The environment points elsewhere, but the data path assigned below wins.
    test::env_guard data("ORVANEL_DATA_PATH", f.t / "somewhere-else");
    engine_params params;
    params.data_path = f.data.path();
    auto built = std::make_shared<engine>(params);
    const auto image = built->get_registry().export_json();
    EXPECT_EQ(image.at("max_rate"), boost::json::value(3.0));
    EXPECT_EQ(image.at("voices").at("anna").at("profile"), boost::json::value("Anna+Tessa-Lyn"));
    // All four voices appear in the image; the profile override on anna does not change the count.
    EXPECT_EQ(image.at("voices").as_object().size(), 4u);
    // Publishing makes the engine reachable through current_engine for the rest of the program.
    engine_holder::instance().replace(built);
    EXPECT_EQ(current_engine(), built);
}

}  // namespace
}  // namespace Orvanel
