/*
 * Tests settings_registry: the lock given to a setting at registration, loading ini-style files
 * and texts, loading JSON configs, finding the per-user config path from the environment, and
 * exporting exported settings as nested JSON with set_json_path. A fixture registers a few
 * settings, including two that share a name and one under a prefix, with a logger that records
 * every tag, level and message so tests can compare log output exactly. free_for_another_thread
 * checks from a second thread whether a recursive mutex is held, which is how tests see that a
 * load or export releases its lock.
 */
#include "core/settings_registry.hpp"

#include <thread>
#include <tuple>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/bool_property.hpp"
#include "core/enum_property.hpp"
#include "core/numeric_property.hpp"
#include "core/string_property.hpp"
#include "support/env_guard.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

namespace json = boost::json;
using test::env_guard;
using test::temp_folder;
using line = std::tuple<std::string, int, std::string>;

struct recording_logger : event_logger {
    // Keeps every call in order so tests can compare the whole log.
    void log(const std::string& tag, int level, const std::string& message) override {
        lines.emplace_back(tag, level, message);
    }
    std::vector<line> lines;
};

// The probe runs on a new thread because the calling thread could always relock its own recursive
// mutex. A lock obtained there is released at once, so the probe leaves the mutex as it found it.
// The result is true only when no other thread holds it.
bool free_for_another_thread(const std::shared_ptr<std::recursive_mutex>& mutex) {
    bool taken = false;
    std::thread([&] {
        taken = mutex->try_lock();
        if (taken) mutex->unlock();
    }).join();
    return taken;
}

// A small engine-like set of settings: the engine's own and one voice's.
struct fixture {
    // rate and voice_rate share the name "default_rate" and are told apart only by the prefix
    // voice_rate is registered under. twin and twin2 share "twin" with no prefix. size carries a
    // dotted name itself.
    numeric_property<double> rate{"default_rate", 1.0, 0.2, 5.0};
    numeric_property<double> voice_rate{"default_rate", 1.0, 0.2, 5.0};
    bool_property enabled{"enabled", true};
    string_property password{"password", ""};
    string_property twin{"twin", "first"};
    string_property twin2{"twin", "second"};
    numeric_property<std::uint32_t> size{"stream.fixed_size", 1, 1, 10};
    settings_registry registry;
    std::shared_ptr<recording_logger> logger = std::make_shared<recording_logger>();

    fixture() {
        // The logger is set before any setting is registered.
        registry.set_logger(logger);
        registry.register_setting(rate);
        registry.register_setting(voice_rate, "voices.Mira");
        registry.register_setting(enabled);
        registry.register_setting(password, "pkg");
        registry.register_setting(twin);
        registry.register_setting(twin2);
        registry.register_setting(size);
    }
};

TEST(SettingsRegistry, RegistrationGivesTheFirstRegistrysLock) {
    numeric_property<double> a("a", 1.0, 0.0, 2.0), b("b", 1.0, 0.0, 2.0);
    auto first = std::make_unique<settings_registry>();
    settings_registry second;
    // a gets the lock of the first registry that registers it and keeps it when a second registry
    // adds it under "x"; b gets the second registry's lock.
    first->register_setting(a);
    second.register_setting(a, "x");
    second.register_setting(b);
    ASSERT_TRUE(a.get_lock());
    ASSERT_TRUE(b.get_lock());
    EXPECT_NE(a.get_lock(), b.get_lock());
    // The lock is held by shared_ptr, so it stays valid after its registry is destroyed. The
    // second registry still loads a under the name "x.a" it gave it.
    first.reset();  // the setting outlives the registry that gave it its lock
    ASSERT_TRUE(a.get_lock());
    EXPECT_TRUE(a.set_value(1.5));
    temp_folder t;
    second.load_settings_file(t.write("s.conf", "x.a = 0.5\nb = 0.25\n"));
    EXPECT_EQ(a.get(), 0.5);
    EXPECT_EQ(b.get(), 0.25);
}

TEST(SettingsRegistry, LoadSettingsFileAppliesPairsBeforeTheFirstSection) {
    fixture f;
    temp_folder t;
    // Checks, in order: a byte-order mark glued to the first key so it matches nothing, a key that
    // differs only in case, a line ending in CR LF, a rejected word, a name shared by two
    // settings, an unknown key, a prefixed name, and a key after a section header that is never
    // applied.
    const auto path = t.write("engine.ini",
                              "\xEF\xBB\xBF"
                              "default_rate = 9\n"  // behind a byte-order mark: matches nothing
                              "DEFAULT_RATE = 2.5\n"
                              "voices.mira.default_rate=0.1\r\n"
                              "enabled = maybe\n"
                              "twin = both\n"
                              "unknown = 1\n"
                              "pkg.password = hunter2\n"
                              "[section]\n"
                              "stream.fixed_size = 7\n");
    f.registry.load_settings_file(path);
    EXPECT_EQ(f.rate.get(), 2.5);
    // 0.1 is accepted and clamped up to the minimum 0.2.
    EXPECT_EQ(f.voice_rate.get(), 0.2);
    EXPECT_TRUE(f.enabled.get());
    EXPECT_FALSE(f.enabled.is_set(false));  // the word was rejected
    EXPECT_EQ(f.twin.get(), "both");  // every setting of a name
    EXPECT_EQ(f.twin2.get(), "both");
    EXPECT_EQ(f.password.get(), "hunter2");
    EXPECT_FALSE(f.size.is_set(false));  // after a section header

    // Every key before the section is logged at level 0 in file order, whether it matched, was
    // rejected or was unknown, between two level 2 lines. The byte-order mark shows up as U+FEFF
    // in the first key.
    const std::vector<line> expected = {
        {"config", 2, "trying to load configuration file " + path},
        {"config", 0, "\uFEFF" "default_rate"},
        {"config", 0, "DEFAULT_RATE"},
        {"config", 0, "voices.mira.default_rate"},
        {"config", 0, "enabled"},
        {"config", 0, "twin"},
        {"config", 0, "unknown"},
        {"config", 0, "pkg.password"},
        {"config", 2, "configuration file processed"},
    };
    EXPECT_EQ(f.logger->lines, expected);  // keys only: no value reaches the log
}

TEST(SettingsRegistry, LoadSettingsFileStopsAtAnEmptySection) {
    fixture f;
    temp_folder t;
    // "[]" ends the reading like any other section header, and the file still counts as processed.
    const auto path = t.write("a.ini", "twin = x\n[]\ndefault_rate = 3\n");
    f.registry.load_settings_file(path);
    EXPECT_EQ(f.twin.get(), "x");
    EXPECT_FALSE(f.rate.is_set(false));
    ASSERT_FALSE(f.logger->lines.empty());
    EXPECT_EQ(f.logger->lines.back(), line("config", 2, "configuration file processed"));
}

TEST(SettingsRegistry, MissingSettingsFileIsLoggedAndChangesNothing) {
    fixture f;
    ASSERT_TRUE(f.rate.set_value(3.0));
    temp_folder t;
    const auto path = t / "missing.ini";
    EXPECT_NO_THROW(f.registry.load_settings_file(path));
    EXPECT_EQ(f.rate.get(), 3.0);
    // A file that cannot be opened logs a level 3 line and no "processed" line, and nothing
    // throws.
    const std::vector<line> expected = {
        {"config", 2, "trying to load configuration file " + path},
        {"config", 3, "Unable to open " + path},
    };
    EXPECT_EQ(f.logger->lines, expected);

    f.registry.load_settings_file(t.path());  // a folder reads as an empty file
    EXPECT_EQ(f.rate.get(), 3.0);
    EXPECT_EQ(f.logger->lines.back(), line("config", 2, "configuration file processed"));
}

// A setting whose parser fails with an error (not a rejection).
struct failing_property : string_property {
    // Throws instead of returning false, so the loader's handling of an error can be told apart
    // from a rejection.
    failing_property() : string_property("failing") {}
    bool set_from_string(const std::string& text) override {
        if (text == "boom") throw std::runtime_error("parser broke");
        return string_property::set_from_string(text);
    }
};

TEST(SettingsRegistry, OtherFailuresAreLoggedAndPassedOn) {
    fixture f;
    failing_property failing;
    f.registry.register_setting(failing);
    temp_folder t;
    // The loader applies lines one by one. "before" is set, the failure stops reading, and the
    // next line is never applied. The error is logged at level 3 with its message and then
    // rethrown, and the registry's lock is released.
    const auto path = t.write("a.ini", "twin = before\nfailing = boom\ndefault_rate = 3\n");
    try {
        f.registry.load_settings_file(path);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "parser broke");
    }
    EXPECT_EQ(f.twin.get(), "before");  // applied before the failure: kept
    EXPECT_FALSE(f.rate.is_set(false));
    EXPECT_EQ(f.logger->lines.back(), line("config", 3, "parser broke"));
    EXPECT_TRUE(free_for_another_thread(f.rate.get_lock()));
}

TEST(SettingsRegistry, LoadsHoldTheMutexWhileTheyRun) {
    // Checks on every log call whether another thread could take the registry's lock, which the
    // fixture's rate received at registration.
    struct probing_logger : event_logger {
        std::shared_ptr<std::recursive_mutex> mutex;
        int held = 0, calls = 0;
        void log(const std::string&, int, const std::string&) override {
            ++calls;
            if (!free_for_another_thread(mutex)) ++held;
        }
    };
    fixture f;
    auto probe = std::make_shared<probing_logger>();
    probe->mutex = f.rate.get_lock();
    f.registry.set_logger(probe);
    temp_folder t;
    f.registry.load_settings_file(t.write("a.ini", "a = 1\n"));
    // A one-line file makes three log calls: the opening line, the key "a" and the closing line.
    // The lock is held for all three and released afterwards.
    EXPECT_EQ(probe->calls, 3);
    EXPECT_EQ(probe->held, 3);
    EXPECT_TRUE(free_for_another_thread(probe->mutex));
}

TEST(SettingsRegistry, JsonConfigResetsThenAppliesNestedAndDottedNames) {
    struct row {
        std::string json;
        double voice_rate;
        bool voice_rate_set;
    };
    // Each row starts from values set by an ini load. load_json_config first resets every setting,
    // so rate ends unset although no row names it. Nested objects, dotted keys and mixed case all
    // reach voice_rate. A rejected value leaves it reset, and unknown keys and other JSON values
    // are ignored.
    const row rows[] = {
        {R"({"voices": {"Mira": {"default_rate": 1.5}}})", 1.5, true},
        {R"({"voices.mira.default_rate": 1.5})", 1.5, true},
        {R"({"VOICES": {"mira.DEFAULT_RATE": 4}})", 4.0, true},
        {R"({"voices": {"Mira": {"default_rate": "fast"}}})", 1.0, false},  // rejected: stays reset
        {R"({"voices": {"Mira": {"default_rate": 1.5, "unknown": 2}}, "x": [1, {"a": 2}]})", 1.5, true},
        {R"({})", 1.0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json);
        fixture f;
        temp_folder t;
        f.registry.load_settings_file(t.write("engine.ini", "default_rate = 3\nvoices.mira.default_rate = 2\n"));
        ASSERT_TRUE(f.rate.is_set(false));
        f.registry.load_json_config(t.write("config.json", r.json));
        EXPECT_FALSE(f.rate.is_set(false));  // every setting is reset first
        EXPECT_EQ(f.voice_rate.get(), r.voice_rate);
        EXPECT_EQ(f.voice_rate.is_set(false), r.voice_rate_set);
    }
}

TEST(SettingsRegistry, JsonConfigSetsOnlyTheFirstSettingOfAName) {
    fixture f;
    temp_folder t;
    // Unlike the ini loader, a JSON name that two settings share sets only the first registered
    // one. The bool accepts the word "off" as a JSON string.
    f.registry.load_json_config(t.write("config.json", R"({"twin": "json", "enabled": "off"})"));
    EXPECT_EQ(f.twin.get(), "json");
    EXPECT_EQ(f.twin2.get(), "second");
    EXPECT_FALSE(f.enabled.get());
}

TEST(SettingsRegistry, JsonConfigThatCannotBeUsedChangesNothing) {
    std::string deep;
    // Builds 40 objects nested inside one another; the test expects this depth to be refused like
    // the malformed texts.
    for (int i = 0; i < 40; ++i) deep += "{\"a\":";
    deep += "1" + std::string(40, '}');
    // Empty text, a trailing comma, a comment, a top-level array or string, unterminated text and
    // invalid UTF-8 are each refused before any reset, so rate keeps its 3.0 and stays set.
    const std::string contents[] = {
        "",
        "{\"default_rate\": 2,}",
        "// comment\n{\"default_rate\": 2}",
        "[{\"default_rate\": 2}]",
        "\"default_rate\"",
        "{\"default_rate\": 2",
        "{\"default_rate\": \"\xFF\"}",
        deep,
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        fixture f;
        ASSERT_TRUE(f.rate.set_value(3.0));
        temp_folder t;
        f.registry.load_json_config(t.write("config.json", content));
        EXPECT_EQ(f.rate.get(), 3.0);
        EXPECT_TRUE(f.rate.is_set(false));
    }
    fixture f;
    ASSERT_TRUE(f.rate.set_value(3.0));
    temp_folder t;
    // A missing file, a folder and an empty path change nothing and, unlike the ini loader, log
    // nothing.
    f.registry.load_json_config(t / "missing.json");
    f.registry.load_json_config(t.path());  // a folder
    f.registry.load_json_config("");
    EXPECT_EQ(f.rate.get(), 3.0);
    EXPECT_TRUE(f.logger->lines.empty());
}

// What the fixture's settings hold, for comparing two loads.
std::vector<std::string> values_of(const fixture& f) {
    // Formats every fixture value together with whether the two rates are set, so equal vectors
    // mean two loads had the same effect.
    return {std::to_string(f.rate.get()), std::to_string(f.voice_rate.get()), f.enabled.get() ? "on" : "off",
            f.password.get(), f.twin.get(), f.twin2.get(), std::to_string(f.size.get()),
            std::to_string(f.rate.is_set(false)) + std::to_string(f.voice_rate.is_set(false))};
}

TEST(SettingsRegistry, TextsLoadLikeTheFilesThatHoldThem) {
    // The texts mix ini cases with JSON and include text that is malformed as JSON, so each loader
    // also meets input meant for the other.
    const std::string contents[] = {
        "default_rate = 2.5\nvoices.mira.default_rate=0.1\r\nenabled = no\n[section]\ntwin = x\n",
        "twin = a=b=c\n=x\nx=\nx\n; default_rate = 3\ntwin = caf#233;\n[]\ndefault_rate = 4\n",
        "\xEF\xBB\xBF" "default_rate = 9\nstream.fixed_size = 70\npkg.password = #x\n",
        R"({"voices": {"Mira": {"default_rate": 1.5}}, "twin": "json", "stream.fixed_size": 2.0})",
        R"({"default_rate": 2,})",
        "",
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        temp_folder t;
        const std::string path = t.write("engine.ini", content);
        fixture from_file, from_text;
        from_file.registry.load_settings_file(path);
        // Loading text with a path must match loading the file holding that text, down to the log
        // lines, which include the path.
        from_text.registry.load_settings_text(content, path);
        EXPECT_EQ(values_of(from_text), values_of(from_file));
        EXPECT_EQ(from_text.logger->lines, from_file.logger->lines);

        const std::string json_path = t.write("config.json", content);
        // The JSON loads run on fixtures that the ini loads already changed, so the reset step is
        // compared as well.
        from_file.registry.load_json_config(json_path);
        from_text.registry.load_json_config_text(content);
        EXPECT_EQ(values_of(from_text), values_of(from_file));
    }
}

TEST(SettingsRegistry, LoadJsonConfigReadsThePerUserFile) {
    temp_folder t;
    // load_json_config with no argument reads config.json below the folder that XDG_CONFIG_HOME
    // names. The key "mira" reaches the voice registered with a capital letter.
    env_guard config_home("XDG_CONFIG_HOME", t.path());
    t.write("OrvanelSoft/Orvanel-Kestra/app/config.json", R"({"voices": {"mira": {"default_rate": 0.5}}})");
    fixture f;
    f.registry.load_json_config();
    EXPECT_EQ(f.voice_rate.get(), 0.5);
}

TEST(ConfigJsonPath, UserFolderFromTheEnvironment) {
    struct row {
        std::optional<std::string> config_home, home;
        std::string path;
    };
    // A trailing slash is dropped. An unset, empty or relative XDG_CONFIG_HOME falls back to HOME
    // plus ".config", and no usable HOME gives an empty path.
    const row rows[] = {
        {"/cfg", "/home/u", "/cfg/OrvanelSoft/Orvanel-Kestra/app/config.json"},
        {"/cfg/", "/home/u", "/cfg/OrvanelSoft/Orvanel-Kestra/app/config.json"},
        {std::nullopt, "/home/u", "/home/u/.config/OrvanelSoft/Orvanel-Kestra/app/config.json"},
        {"", "/home/u", "/home/u/.config/OrvanelSoft/Orvanel-Kestra/app/config.json"},
        {"relative/cfg", "/home/u", "/home/u/.config/OrvanelSoft/Orvanel-Kestra/app/config.json"},
        {std::nullopt, std::nullopt, ""},
        {"", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        env_guard config_home("XDG_CONFIG_HOME", r.config_home);
        env_guard home("HOME", r.home);
        EXPECT_EQ(config_json_path(), r.path);
    }
    env_guard config_home("XDG_CONFIG_HOME", std::nullopt);
    env_guard home("HOME", std::nullopt);
    // With neither variable set, the path is empty and loading from it must not throw.
    fixture f;
    EXPECT_NO_THROW(f.registry.load_json_config());
}

TEST(SettingsRegistry, ExportJsonWritesExportedSettingsNested) {
    fixture f;
    string_property alias{"alias", "a"};
    // alias is registered twice. It is written once, at its first name, where the prefix and the
    // setting's own name together give voices, then the voice name, then name, then alias.
    f.registry.register_setting(alias, "voices.Mira.name");
    f.registry.register_setting(alias, "zzz");  // a second name: written once, at the first
    for (abstract_property* s : std::initializer_list<abstract_property*>{&f.voice_rate, &f.size, &f.enabled, &alias,
                                                                           &f.twin2})
        s->set_exported(true);
    ASSERT_TRUE(f.voice_rate.set_value(1.5));
    ASSERT_TRUE(f.twin.set_value("not exported"));

    // Only exported settings are written: twin2 is exported but not written, and the bool is
    // written as the string "true".
    EXPECT_EQ(json::serialize(f.registry.export_json()),
              R"({"enabled":"true","stream":{"fixed_size":1},"voices":{"Mira":{"default_rate":1.5E0,"name":{"alias":"a"}}}})");

    f.twin.set_exported(true);  // the first setting of "twin" decides; twin2 is never written
    // Once twin is exported its value is written under "twin", and twin2 is still left out because
    // the first setting of a name decides.
    EXPECT_EQ(f.registry.export_json().at("twin"), json::value("not exported"));
    EXPECT_TRUE(f.logger->lines.empty());
}

TEST(SettingsRegistry, ExportJsonReplacesALeafThatALongerNameNeeds) {
    string_property outer("a", "leaf"), inner("a.b", "inner");
    settings_registry registry;
    registry.register_setting(outer);
    registry.register_setting(inner);
    outer.set_exported(true);
    inner.set_exported(true);
    // "a" is written as a leaf first. "a.b" then needs "a" to be an object, so the leaf is
    // replaced and only the inner value remains.
    EXPECT_EQ(json::serialize(registry.export_json()), R"({"a":{"b":"inner"}})");
}

TEST(SettingsRegistry, ExportJsonPassesOnAnUnnamedEnumerationValue) {
    enum class mode : std::int32_t { one = 1, two = 2 };
    enum_property<mode> m("mode", mode::one);
    m.add_name("one", mode::one);
    m.set_exported(true);
    settings_registry registry;
    registry.register_setting(m);
    // mode::two has no name, so export_json lets to_json's std::out_of_range escape. The
    // registry's lock is still released afterwards.
    ASSERT_TRUE(m.set_value(mode::two));
    try {
        registry.export_json();
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    EXPECT_TRUE(free_for_another_thread(m.get_lock()));
}

TEST(SetJsonPath, Components) {
    json::object root;
    // Empty components are skipped, so a name made only of dots has no path: nullptr is returned
    // and nothing is added.
    EXPECT_EQ(set_json_path(root, ""), nullptr);
    EXPECT_EQ(set_json_path(root, "..."), nullptr);
    EXPECT_TRUE(root.empty());
    *set_json_path(root, ".a..b.") = 1;
    *set_json_path(root, "a.c") = 2;
    *set_json_path(root, "a.b.d") = 3;  // replaces the leaf a.b
    EXPECT_EQ(json::serialize(root), R"({"a":{"b":{"d":3},"c":2}})");

    string_property dots("...", "x");
    dots.set_exported(true);
    settings_registry registry;
    registry.register_setting(dots);
    // A setting whose name has no components is left out of the export.
    EXPECT_TRUE(registry.export_json().empty());
}

}  // namespace
}  // namespace Orvanel
