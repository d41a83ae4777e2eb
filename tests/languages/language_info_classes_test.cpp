/*
 * Checks the fixed answers of each built-in language info class against a table. These answers are
 * the name, codes, identifier, country, three flags, letter count, letters, vowels and extra
 * letters. Each info is built over a fresh temporary folder with the same user dictionary path,
 * and both paths must be returned unchanged. Esperanto and Macedonian have their letter sets
 * checked in a separate test. A last test shows how the Esperanto present_as_english setting,
 * loaded from a settings file or a JSON config, switches the reported identifier.
 */
#include <functional>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "languages/brazilian_portuguese_info.hpp"
#include "languages/english_info.hpp"
#include "languages/esperanto_info.hpp"
#include "languages/georgian_info.hpp"
#include "languages/kyrgyz_info.hpp"
#include "languages/macedonian_info.hpp"
#include "languages/russian_info.hpp"
#include "languages/tatar_info.hpp"
#include "languages/ukrainian_info.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

using code_points = std::set<std::uint32_t>;

// The code points of a UTF-8 text.
code_points of(const std::u32string& text) { return code_points(text.begin(), text.end()); }

// Every code point of the inclusive ranges.
code_points ranges(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> list) {
    // Both ends of each pair are included. {0x401, 0x401} therefore adds one code point.
    code_points result;
    for (auto [first, last] : list)
        for (auto cp = first; cp <= last; ++cp) result.insert(cp);
    return result;
}

// Keeps the table uniform. Every class is built from the data path with the user dictionary path
// fixed at "/config/dicts/x".
template <typename Info>
std::function<std::shared_ptr<language_info>(const std::string&)> make() {
    return [](const std::string& data) { return std::make_shared<Info>(data, "/config/dicts/x"); };
}

// When a row's letters set is empty, only the letter count is compared. Esperanto and Macedonian
// have their exact sets checked in the next test.
TEST(LanguageInfoClasses, AnswerTheirConstants) {
    struct row {
        std::function<std::shared_ptr<language_info>(const std::string&)> create;
        std::string name, alpha2, alpha3;
        unsigned ms_id;
        std::string country;
        bool flag_one, stress_marks, flag_two;
        std::size_t letter_count;
        code_points letters;  // exactly, when not empty
        code_points vowels;
        code_points extra;
    };
    const row rows[] = {
        {make<russian_info>(),
         "Russian",
         "ru",
         "rus",
         1049,
         "RUS/RU",
         false,
         true,
         true,
         66,
         ranges({{0x410, 0x44F}, {0x401, 0x401}, {0x451, 0x451}}),
         of(U"ЁАЕИОУЫЭЮЯаеиоуыэюяё"),
         {}},
        {make<english_info>(),
         "English",
         "en",
         "eng",
         1033,
         "USA/US",
         false,
         false,
         false,
         52,
         ranges({{'a', 'z'}, {'A', 'Z'}}),
         of(U"aAeEiIoOuU"),
         {}},
        {make<esperanto_info>(), "Esperanto", "eo", "epo", 0, "", false, false, false, 64, {}, of(U"aAeEiIoOuU"), {}},
        {make<georgian_info>(),
         "Georgian",
         "ka",
         "kat",
         1079,
         "GEO/GE",
         true,
         false,
         true,
         33,
         ranges({{0x10D0, 0x10F0}}),
         of(U"აეიოუ"),
         {}},
        {make<ukrainian_info>(), "Ukrainian", "uk", "ukr", 1058, "UKR/UA", false, true, true, 66,
         of(U"ЄІЇАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЬЮЯабвгдежзийклмнопрстуфхцчшщьюяєіїҐґ"), of(U"ЄІЇАЕИОУЮЯаеиоуюяєії"),
         of(U"'")},
        {make<kyrgyz_info>(),
         "Kyrgyz",
         "ky",
         "kir",
         1088,
         "KGZ/KG",
         false,
         false,
         true,
         72,
         ranges({{0x410, 0x44F}, {0x401, 0x401}, {0x451, 0x451}, {0x4A2, 0x4A3}, {0x4AE, 0x4AF}, {0x4E8, 0x4E9}}),
         of(U"ЁАЕИОУЫЭЮЯаеиоуыэюяёҮүӨө"),
         {}},
        {make<macedonian_info>(),
         "Macedonian",
         "mk",
         "mkd",
         1071,
         "MKD/MK",
         false,
         false,
         false,
         122,
         {},
         of(U"ЄІЇАЕИОУЮЯаеиоуюяєії"),
         {}},
        {make<tatar_info>(),
         "Tatar",
         "tt",
         "tat",
         1092,
         "RUS/RU",
         false,
         false,
         true,
         78,
         ranges({{0x410, 0x44F},
                 {0x401, 0x401},
                 {0x451, 0x451},
                 {0x496, 0x497},
                 {0x4A2, 0x4A3},
                 {0x4AE, 0x4AF},
                 {0x4BA, 0x4BB},
                 {0x4D8, 0x4D9},
                 {0x4E8, 0x4E9}}),
         of(U"ЁАЕИОУЫЭЮЯаеиоуыэюяёҮүӘәӨө"),
         {}},
        {make<brazilian_portuguese_info>(),
         "Brazilian-Portuguese",
         "pt",
         "por",
         1046,
         "BRA/BR",
         false,
         false,
         false,
         78,
         of(U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÀÁÂÃÇÉÊÍÓÔÕÚÜàáâãçéêíóôõúü"),
         of(U"AEIOUaeiouÀÁÂÃÉÊÍÓÔÕÚÜàáâãéêíóôõúü"),
         {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        test::temp_folder t;
        auto info = r.create(t.path());
        EXPECT_EQ(info->get_name(), r.name);
        EXPECT_EQ(info->get_data_path(), t.path());
        EXPECT_EQ(info->get_userdict_path(), "/config/dicts/x");
        EXPECT_EQ(info->alpha2_code, r.alpha2);
        EXPECT_EQ(info->alpha3_code, r.alpha3);
        EXPECT_EQ(info->get_ms_language_id(), r.ms_id);
        EXPECT_EQ(info->get_country(), r.country);
        EXPECT_EQ(info->has_flag_one(), r.flag_one);
        EXPECT_EQ(info->accepts_stress_marks(), r.stress_marks);
        EXPECT_EQ(info->has_flag_two(), r.flag_two);
        // The count is checked even when the exact set is too, so a row with wrong ranges fails
        // twice.
        EXPECT_EQ(info->letters.size(), r.letter_count);
        if (!r.letters.empty()) {
            EXPECT_EQ(info->letters, r.letters);
        }
        EXPECT_EQ(info->vowels, r.vowels);
        EXPECT_EQ(info->extra_letters, r.extra);
        // Every vowel must also be a letter of the same info.
        for (auto v : info->vowels) EXPECT_TRUE(info->letters.count(v)) << "vowel U+" << std::hex << v;
    }
}

// For Esperanto, the 52 ASCII letters plus 12 accented ones give the count of 64 expected in the
// table above.
TEST(LanguageInfoClasses, EsperantoAndMacedonianLetters) {
    test::temp_folder t;
    esperanto_info esperanto(t.path(), "/d");
    code_points esperanto_letters = ranges({{'a', 'z'}, {'A', 'Z'}});
    esperanto_letters.merge(of(U"ĈĉĜĝĤĥĴĵŜŝŬŭ"));
    EXPECT_EQ(esperanto.letters, esperanto_letters);
    // The two ranges hold 26 and 28 code points. With the 52 ASCII letters that makes 106, and the
    // 16 listed below bring it to 122, the table's count.
    code_points expected = ranges({{'a', 'z'}, {'A', 'Z'}, {0x410, 0x429}, {0x42E, 0x449}});
    expected.merge(of(U"ЀЄІЇЍЬьюяѐєіїѝҐґ"));
    macedonian_info macedonian(t.path(), "/d");
    EXPECT_EQ(macedonian.letters, expected);
    // Each of these must be absent, which the equality above already implies. Checking them one at
    // a time names the code point that fails.
    for (std::uint32_t absent : of(U"ЃЅЈЉЊЌЏѓѕјљњќџ")) {
        EXPECT_FALSE(macedonian.letters.count(absent)) << "U+" << std::hex << absent;
    }
}

TEST(LanguageInfoClasses, EsperantoCanPresentItselfAsEnglish) {
    test::temp_folder t;
    esperanto_info info(t.path(), "/d");
    info.alpha2_code = "eo";
    // The setting is looked up only through keys registered on this registry.
    settings_registry registry;
    info.register_settings(registry);
    EXPECT_EQ(info.get_ms_language_id(), 0u);
    // The key under any of these three names turns the option on. reset() clears it again, so each
    // prefix starts from identifier 0.
    for (const char* prefix : {"epo", "eo", "Esperanto"}) {
        SCOPED_TRACE(prefix);
        registry.load_settings_file(
            t.write("on.ini", std::string("languages.") + prefix + ".present_as_english = on\n"));
        EXPECT_EQ(info.get_ms_language_id(), 1033u);
        info.present_as_english.reset();
        EXPECT_EQ(info.get_ms_language_id(), 0u);
    }
    // A JSON config under "eo" with the string "true" sets it. A later one under "epo" with
    // "false" clears it, so both names reach the same setting.
    registry.load_json_config(t.write("config.json", R"({"languages": {"eo": {"present_as_english": "true"}}})"));
    EXPECT_EQ(info.get_ms_language_id(), 1033u);
    registry.load_json_config(t.write("config.json", R"({"languages": {"epo": {"present_as_english": "false"}}})"));
    EXPECT_EQ(info.get_ms_language_id(), 0u);
}

}  // namespace
}  // namespace Orvanel
