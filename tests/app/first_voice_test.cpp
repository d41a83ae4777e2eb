/*
 * Tests the first-run choice of a voice and the update check. parse_display_languages turns the
 * wvlangs argument, a list of language tags with q weights, into preferences sorted by weight,
 * with en-US added at weight 0. choose_first_voice matches those preferences against the
 * directory's languages and defaultVoices and queues one language and one voice to install, unless
 * a voice is already installed in the data folder. check_updates compares installed info files
 * with the directory's versions and queues the outdated ones. Results are read from the
 * install_queue as type:id pairs.
 */
#include "app/first_voice.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace Orvanel::app {
namespace {

boost::json::object args_with(const char* wvlangs) { return {{"wvlangs", wvlangs}}; }

// Renders each preference as language/region:weight, so one string states the whole ordered list.
std::string describe(const std::vector<language_preference>& list) {
    std::string s;
    for (const auto& p : list) {
        std::ostringstream q;
        q << p.q;
        s += p.language + "/" + p.region + ":" + q.str() + " ";
    }
    return s;
}

// Weights default to 1, languages are lowered and regions raised, as in EN-gb giving en/GB.
TEST(DisplayLanguages, ParsesAndOrdersPreferences) {
    const std::pair<const char*, const char*> rows[] = {
        {"ru-RU,ru;q=0.9,en-US;q=0.8", "ru/RU:1 ru/:0.9 en/US:0.8 en/US:0 "},
        {"de;q=0.5,fr", "fr/:1 de/:0.5 en/US:0 "},
        {"pt-br;q=0.7 , es;q=0.7", "pt/BR:0.7 es/:0.7 en/US:0 "},  // equal weights keep their order
        {" en,*,en-US;q=1,zh-Hant-TW,EN-gb", "en/GB:1 en/US:0 "},  // pieces that do not match are skipped
        {"", "en/US:0 "},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(describe(parse_display_languages(args_with(text), nullptr)), expected) << text;
    // Missing wvlangs gives only the fallback, and a non-string wvlangs throws.
    EXPECT_EQ(describe(parse_display_languages({}, nullptr)), "en/US:0 ");
    EXPECT_ANY_THROW(parse_display_languages({{"wvlangs", 5}}, nullptr));

    std::vector<std::string> log;
    // Logs the raw value, each piece, then its language, country and priority as written, with
    // 0.50 kept as text.
    parse_display_languages(args_with("pt-BR;q=0.50"), [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(log, (std::vector<std::string>{"wvlangs=pt-BR;q=0.50", "wvlang pt-BR;q=0.50", "Language pt",
                                             "Country BR", "Priority 0.50"}));
}

// A directory with Portuguese (voices x, y, z) and Russian (voices a, b).
const char* directory_json = R"({
  "defaultVoices": {"pt": {"BR": "x", "*": "y"}, "ru": {"*": "missing"}},
  "languages": [
    {"name": "Brazilian-Portuguese", "lang2code": "pt", "lang3code": "por", "version": {"major": 1, "minor": 0},
     "voices": [{"name": "Z", "ctry2code": "PT", "ctry3code": "PRT", "version": {"major": 1, "minor": 0}},
                {"name": "X", "version": {"major": 1, "minor": 0}},
                {"name": "Y", "version": {"major": 1, "minor": 0}}]},
    {"name": "Russian", "lang2code": "ru", "lang3code": "rus", "version": {"major": 2, "minor": 0},
     "voices": [{"name": "A", "ctry2code": "RU", "ctry3code": "RUS", "version": {"major": 1, "minor": 0}},
                {"name": "B", "ctry2code": "BY", "ctry3code": "BLR", "version": {"major": 1, "minor": 5}}]},
    {"name": "English", "lang2code": "en", "lang3code": "eng", "version": {"major": 1, "minor": 0},
     "voices": [{"name": "Ann", "ctry2code": "GB", "ctry3code": "GBR", "version": {"major": 1, "minor": 0}},
                {"name": "Sam", "ctry2code": "US", "ctry3code": "USA", "version": {"major": 1, "minor": 0}}]}
  ]})";

// The data folder is new and empty, so no voice counts as installed; a null wvlangs leaves the
// arguments empty.
std::string chosen(const char* wvlangs, const char* directory = directory_json) {
    test::temp_folder data;
    install_queue queue;
    boost::json::object args;
    if (wvlangs) args = args_with(wvlangs);
    choose_first_voice(boost::json::parse(directory), args, data.path(), queue, nullptr);
    std::string s;
    // Ids such as brazilian_portuguese come from the entries' names.
    for (const auto& e : queue) s += e.type + ":" + std::string(e.entry.at("id").as_string()) + " ";
    return s;
}

TEST(FirstVoice, ChoosesFromPreferencesAndDefaults) {
    const std::pair<const char*, const char*> rows[] = {
        {"pt-BR", "language:brazilian_portuguese voice:x "},  // the country voice first
        {"pt", "language:brazilian_portuguese voice:y "},     // then the language voice
        {"por", "language:brazilian_portuguese voice:y "},    // matched by lang3code, mapped by lang2code
        {"ru", "language:english voice:sam "},  // the map names a voice Russian lacks: on to en-US
        {"en", "language:english voice:ann "},  // no map, no region: the first voice
        {"en-GBR", "language:english voice:ann "},
        {"en-USA", "language:english voice:sam "},
        {"en-ABCD", "language:english voice:sam "},  // a region of no known length selects nothing
        {"xx,de", "language:english voice:sam "},
        {nullptr, "language:english voice:sam "},
    };
    for (const auto& [wvlangs, expected] : rows) EXPECT_EQ(chosen(wvlangs), expected) << (wvlangs ? wvlangs : "none");

    // With no map entry naming a missing voice, ru settles on Russian and its only voice.
    EXPECT_EQ(chosen("ru", R"({"defaultVoices": {}, "languages": [
        {"name": "Russian", "lang2code": "ru", "lang3code": "rus", "voices": [{"name": "A"}]}]})"),
              "language:russian voice:a ");
    // Nothing matches and there is no English to fall back on, so nothing is queued.
    EXPECT_EQ(chosen("fr", R"({"defaultVoices": {}, "languages": []})"), "");
}

TEST(FirstVoice, MalformedDirectoriesRaise) {
    // The cases are: no defaultVoices, defaultVoices not an object, no languages, a language that
    // is not an object, a language without a name, a map entry that is not an object, and a top
    // level that is not an object.
    for (const char* bad : {R"({"languages": []})", R"({"defaultVoices": [], "languages": []})",
                            R"({"defaultVoices": {}})", R"({"defaultVoices": {}, "languages": [5]})",
                            R"({"defaultVoices": {}, "languages": [{"lang2code": "en"}]})",
                            R"({"defaultVoices": {"en": 1}, "languages": [{"name": "E", "lang2code": "en", "voices": []}]})",
                            R"([])"})
        EXPECT_ANY_THROW(chosen(nullptr, bad)) << bad;
}

// The directory here is {}, which would throw if it were read, so the installed check comes before
// any reading of the directory.
TEST(FirstVoice, NothingWhenAVoiceIsInstalled) {
    test::temp_folder data;
    data.write("voices/a/voice.info", "name=A\nlanguage=Russian\nformat=1\nrevision=0\n");
    install_queue queue;
    std::vector<std::string> log;
    choose_first_voice(boost::json::parse("{}"), {}, data.path(), queue, [&](const std::string& l) { log.push_back(l); });
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"Checking if a first voice needs to be installed",
                                             "There are voices installed already"}));
}

TEST(Updates, QueuesOutdatedPackagesUnderInstalledLanguages) {
    test::temp_folder data;
    data.write("languages/russian/language.info", "name=Russian\nformat=1\nrevision=9\n");  // directory has 2.0
    data.write("voices/a/voice.info", "name=A\nlanguage=Russian\nformat=1\nrevision=0\n");        // up to date
    data.write("voices/b/voice.info", "name=B\nlanguage=Russian\nformat=1\nrevision=4\n");        // directory has 1.5
    // Its language is not installed, so this voice is not checked.
    data.write("voices/x/voice.info", "name=X\nlanguage=Brazilian-Portuguese\nformat=0\nrevision=0\n");  // language absent
    install_queue queue;
    check_updates(boost::json::parse(directory_json), data.path(), queue, nullptr);
    std::string s;
    for (const auto& e : queue) s += e.type + ":" + std::string(e.entry.at("id").as_string()) + " ";
    EXPECT_EQ(s, "language:russian voice:b ");
}

}  // namespace
}  // namespace Orvanel::app
