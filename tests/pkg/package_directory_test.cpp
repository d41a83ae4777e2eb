/*
 * Tests read_directory_json on a small valid directory built by directory(), with voice() and
 * language() making entries in the published form. The first test changes one thing per row
 * through first_language or first_voice and expects the exact error text of the JSON or time
 * library. The second reads records and defaults and checks that the whole document is kept. The
 * third adds repeated names and ids to see which entry each index keeps.
 */
#include "pkg/package_directory.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <boost/json/serialize.hpp>

namespace Orvanel::pkg {
namespace {

namespace json = boost::json;

json::object voice(const std::string& name) {
    return {{"name", name},
            {"version", {{"major", 2}, {"minor", 1}}},
            {"dataUrl", "https://data.example/" + name + ".zip"},
            {"dataMd5", "AAAAAAAAAAAAAAAAAAAAAA=="},
            {"ctry2code", "GB"},
            {"ctry3code", "GBR"},
            {"demoUrl", "https://data.example/" + name + ".ogg"}};
}

json::object language(const std::string& name, json::array voices) {
    return {{"name", name},
            {"version", {{"major", 3}, {"minor", 0}}},
            {"dataUrl", "https://data.example/" + name + ".zip"},
            {"lang2code", "en"},
            {"lang3code", "eng"},
            {"testMessage", "Hello"},
            {"voices", std::move(voices)}};
}

// A small valid directory; each table row changes one thing in it.
json::object directory() {
    return {{"timestamp", "20250131T083000"},
            {"languages", json::array{language("English", {voice("Borin-XL"), voice("Tessa")})}},
            {"defaultVoices", {{"en", {{"*", "borin_xl"}, {"GB", "tessa"}}}}},
            {"nvda", {{"version", "1.0"}}},
            {"vendorNote", {{"kept", true}}}};
}

// Both helpers assume directory()'s shape and return references, so a row's change lands in d
// itself.
json::object& first_language(json::object& d) { return d["languages"].as_array()[0].as_object(); }
json::object& first_voice(json::object& d) { return first_language(d)["voices"].as_array()[0].as_object(); }

TEST(read_directory_json, broken_documents_fail_with_the_json_library_texts) {
    struct row {
        const char* name;
        std::function<void(json::object&)> change;
        std::string error;
    };
    const std::vector<row> rows = {
        {"no timestamp", [](json::object& d) { d.erase("timestamp"); }, "out of range"},
        {"timestamp a number", [](json::object& d) { d["timestamp"] = 20250131; }, "value is not a string"},
        {"extended time form", [](json::object& d) { d["timestamp"] = "2025-01-31T08:30:00"; },
         "Invalid time: expected YYYYMMDDTHHMMSS"},
        {"time with a zone", [](json::object& d) { d["timestamp"] = "20250131T083000Z"; },
         "Invalid time: expected YYYYMMDDTHHMMSS"},
        {"hour 24", [](json::object& d) { d["timestamp"] = "20250131T240000"; },
         "Invalid time: expected YYYYMMDDTHHMMSS"},
        {"month 13", [](json::object& d) { d["timestamp"] = "20251331T083000"; },
         "Month number is out of range 1..12"},
        {"no languages", [](json::object& d) { d.erase("languages"); }, "out of range"},
        {"languages an object", [](json::object& d) { d["languages"] = json::object(); }, "value is not an array"},
        {"language a string", [](json::object& d) { d["languages"] = json::array{"English"}; },
         "value is not an object"},
        {"no defaultVoices", [](json::object& d) { d.erase("defaultVoices"); }, "out of range"},
        {"default voice a number",
         [](json::object& d) { d["defaultVoices"] = {{"en", {{"*", 3}}}}; }, "value is not a string"},
        {"default voices of a language not an object",
         [](json::object& d) { d["defaultVoices"] = {{"en", "tessa"}}; }, "value is not an object"},
        {"negative ttl", [](json::object& d) { d["ttl"] = -1; }, "not exact"},
        {"fractional ttl", [](json::object& d) { d["ttl"] = 1.5; }, "not exact"},
        {"ttl too large", [](json::object& d) { d["ttl"] = 4294967296LL; }, "not exact"},
        {"ttl a string", [](json::object& d) { d["ttl"] = "60"; }, "not a number"},
        {"no version", [](json::object& d) { first_language(d).erase("version"); }, "out of range"},
        {"no minor", [](json::object& d) { first_language(d)["version"] = {{"major", 1}}; }, "out of range"},
        {"fractional major",
         [](json::object& d) { first_language(d)["version"] = {{"major", 1.5}, {"minor", 0}}; }, "not exact"},
        {"negative minor",
         [](json::object& d) { first_language(d)["version"] = {{"major", 1}, {"minor", -2}}; }, "not exact"},
        {"version a string", [](json::object& d) { first_language(d)["version"] = "1.0"; },
         "value is not an object"},
        {"no testMessage", [](json::object& d) { first_language(d).erase("testMessage"); }, "out of range"},
        {"voices missing", [](json::object& d) { first_language(d).erase("voices"); }, "out of range"},
        {"dictionary version fractional",
         [](json::object& d) { first_language(d)["dictionary"] = {{"system", {{"version", 0.5}, {"text", "a"}}}}; },
         "not exact"},
        {"dictionary without text",
         [](json::object& d) { first_language(d)["dictionary"] = {{"user", {{"version", 1}}}}; }, "out of range"},
        {"message not a string",
         [](json::object& d) { first_language(d)["messages"] = {{"hi", 1}}; }, "value is not a string"},
        {"pseudo-English flag a number",
         [](json::object& d) { first_language(d)["pseudoEnglishDefaultSetting"] = 1; }, "value is not boolean"},
        {"voice without demoUrl", [](json::object& d) { first_voice(d).erase("demoUrl"); }, "out of range"},
        {"voice without ctry3code", [](json::object& d) { first_voice(d).erase("ctry3code"); }, "out of range"},
        {"voice id a number", [](json::object& d) { first_voice(d)["id"] = 7; }, "value is not a string"},
        {"retired a string", [](json::object& d) { first_voice(d)["retired"] = "yes"; }, "value is not boolean"},
        {"negative max_rate", [](json::object& d) { first_voice(d)["max_rate"] = -500; }, "not exact"},
        {"fractional max_rate", [](json::object& d) { first_voice(d)["max_rate"] = 450.5; }, "not exact"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        json::object d = directory();
        r.change(d);
        try {
            read_directory_json(d);
            ADD_FAILURE() << "accepted " << json::serialize(d);
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), r.error);
        }
    }
    // The top level must be an object, whatever else it is.
    for (const json::value& not_an_object : {json::value(json::array{}), json::value("x"), json::value(nullptr)}) {
        try {
            read_directory_json(not_an_object);
            ADD_FAILURE() << "accepted " << json::serialize(not_an_object);
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "value is not an object");
        }
    }
}

TEST(read_directory_json, reads_records_defaults_and_keeps_the_whole_document) {
    json::object d = directory();
    // 450.0 is accepted because it is an exact integer held as a double.
    first_voice(d)["max_rate"] = 450.0;  // an exact floating-point integer is accepted
    first_language(d)["dictionary"] = {{"system", {{"version", 18446744073709551615ULL}, {"text", "a-!-b"}}}};
    first_language(d)["messages"] = {{"hello", "Hi"}};
    auto dir = read_directory_json(d);

    // The parsed directory keeps the whole input document, unknown members included.
    EXPECT_EQ(json::serialize(dir.document), json::serialize(d));
    EXPECT_TRUE(dir.document.as_object().contains("vendorNote"));
    EXPECT_EQ(format_directory_time(dir.timestamp), "20250131T083000");
    // Optional members that are absent stay empty: ttl, upgrade_time and the language id.
    EXPECT_FALSE(dir.ttl);
    EXPECT_FALSE(dir.upgrade_time);
    EXPECT_EQ(dir.default_voices.at("en").at("GB"), "tessa");

    ASSERT_EQ(dir.languages.size(), 1u);
    const language_package& en = dir.languages[0];
    EXPECT_EQ(en.version.major, 3u);
    EXPECT_FALSE(en.id);
    // Absent flags take defaults: pseudoEnglishDefaultSetting and language_switching true, retired
    // false, retired_message empty, accent and eqUrl empty.
    EXPECT_TRUE(en.pseudoEnglishDefaultSetting);
    ASSERT_TRUE(en.system_dictionary);
    EXPECT_EQ(en.system_dictionary->version, 18446744073709551615ULL);
    EXPECT_EQ(en.system_dictionary->text, "a-!-b");
    EXPECT_FALSE(en.user_dictionary);
    EXPECT_EQ(en.messages.at("hello"), "Hi");

    ASSERT_EQ(en.voices.size(), 2u);
    const voice_package& borin = en.voices[0];
    EXPECT_EQ(borin.max_rate, 450u);
    EXPECT_FALSE(borin.retired);
    EXPECT_EQ(borin.retired_message, "");
    EXPECT_TRUE(borin.language_switching);
    EXPECT_FALSE(borin.accent);
    EXPECT_FALSE(borin.eqUrl);
    // Tessa sets no max_rate, so it takes the default of 500.
    EXPECT_EQ(en.voices[1].max_rate, 500u);
}

TEST(read_directory_json, indexes_take_the_last_entry_of_each_name_and_key) {
    json::object d = directory();
    json::object tessa_again = voice("Tessa-Again");
    tessa_again["id"] = "Tessa";
    json::object renamed = voice("Nadir");
    renamed["id"] = "borin_xl";
    auto& languages = d["languages"].as_array();
    json::object english_two = language("English", {tessa_again});
    english_two["lang3code"] = "en2";
    languages.push_back(english_two);
    // The Welsh voice Nadir carries the id "borin_xl", the key that Borin-XL gets from its name.
    languages.push_back(language("Welsh", {renamed}));
    auto dir = read_directory_json(d);

    EXPECT_EQ(dir.languages.size(), 3u);
    // languages keeps all three entries, while the name index keeps two, and "English" maps to the
    // later entry (lang3code "en2", one voice).
    EXPECT_EQ(dir.language_index.size(), 2u);
    EXPECT_EQ(dir.language_index.at("English").lang3code, "en2");
    EXPECT_EQ(dir.language_index.at("English").voices.size(), 1u);

    // Keys: ids unchanged, names lower-cased with "-" as "_"; the later one wins.
    std::vector<std::string> keys;
    for (const auto& [key, v] : dir.voice_index) keys.push_back(key);
    // Borin-XL's key "borin_xl" is taken over by Nadir, and Tessa gives "tessa" while
    // Tessa-Again's id "Tessa" stays a separate key; they come out in byte order, uppercase first.
    EXPECT_EQ(keys, (std::vector<std::string>{"Tessa", "borin_xl", "tessa"}));
    EXPECT_EQ(dir.voice_index.at("borin_xl").name, "Nadir");
    EXPECT_EQ(dir.voice_index.at("Tessa").name, "Tessa-Again");
}

}  // namespace
}  // namespace Orvanel::pkg
