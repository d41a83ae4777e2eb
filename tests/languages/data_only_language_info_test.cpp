/*
 * Checks read_graph_text, which turns graph text into sets of letter and vowel code points, and
 * data_only_language_info, which takes a language's name from its folder, reads graph.txt into
 * those sets, and takes codes, a country and a numeric language id from an optional locale.info.
 * Each test walks a table of rows under SCOPED_TRACE, so a failing row is named in the output.
 */
#include "languages/data_only_language_info.hpp"

#include <optional>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "languages/vietnamese_info.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

using code_points = std::set<std::uint32_t>;

code_points of(const std::u32string& text) { return code_points(text.begin(), text.end()); }

// Symbols pair up as a letter then a class, across any whitespace, newlines included, and only a
// lower-case 'v' class marks a vowel. A letter token counts by its first code point ('ab v' adds
// a). A letter left without a class adds nothing ('a v b' drops b). The class is a single code
// point, so 'a vb c' reads as the pairs a v and b c.
TEST(GraphText, ReadsLettersAndVowels) {
    struct row {
        std::string text;
        code_points letters, vowels;
    };
    const row rows[] = {
        {"a v\nb c\n", of(U"ab"), of(U"a")},
        {"ab v", of(U"a"), of(U"a")},
        {"a v b", of(U"a"), of(U"a")},
        {"", {}, {}},
        {"  \n\t ", {}, {}},
        {"a\nv\n\nb\tV", of(U"ab"), of(U"a")},
        {"a vb c", of(U"ab"), of(U"a")},
        {"a v a c", of(U"a"), of(U"a")},
        // A class is one code point, however many bytes it takes.
        {"ж ж а v ы ё", of(U"жаы"), of(U"а")},
        {"ă v đ ∂ ơ v", of(U"ăđơ"), of(U"ăơ")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        code_points letters, vowels;
        read_graph_text(r.text, letters, vowels);
        EXPECT_EQ(letters, r.letters);
        EXPECT_EQ(vowels, r.vowels);
    }
}

// Each row puts broken UTF-8 either at the start or after valid text. The test compares the exact
// message text, so other wording from the UTF-8 library fails it. ADD_FAILURE flags a row that
// returns without throwing.
TEST(GraphText, MalformedUtf8RaisesTheUtf8LibrarysErrors) {
    struct row {
        std::string text;
        std::string error;
    };
    const row rows[] = {
        {"\xD0 v", "Not enough space"}, {"a v \xD0", "Not enough space"},         {"\xFF v", "Invalid UTF-8"},
        {"a \x80", "Invalid UTF-8"},    {"\xED\xA0\x80 v", "Invalid code point"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.error);
        code_points letters, vowels;
        try {
            read_graph_text(r.text, letters, vowels);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), r.error);
        }
    }
}

// With both country codes the country reads 'VNM/VN'; with one, it is that code alone. Key names
// ignore case, a line starting with ';' is skipped, and keys after a '[more]' section header are
// ignored. An id of 70000 comes back as 32767 and -5 as 0. Without locale.info every code is empty
// and the id is 0, while letters and vowels still come from graph.txt.
TEST(DataOnlyLanguageInfo, ReadsItsNameCodesAndCountry) {
    struct row {
        std::optional<std::string> locale;
        std::string alpha2, alpha3, country;
        unsigned ms_id;
    };
    const row rows[] = {
        {"language2 = vi\nlanguage3 = vie\ncountry2 = VN\ncountry3 = VNM\nms_id = 1066\n", "vi", "vie", "VNM/VN", 1066},
        {"country3 = VNM\n", "", "", "VNM", 0},
        {"country2 = VN\n", "", "", "VN", 0},
        {"LANGUAGE2 = xx\n; country2 = no\nms_id = 70000\n", "xx", "", "", 32767},
        {"ms_id = -5\nlanguage3=abc\n[more]\ncountry2 = AA\n", "", "abc", "", 0},
        {std::nullopt, "", "", "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.locale.value_or("(no locale.info)"));
        test::temp_folder t;
        test::language_folder folder;
        folder.name = "Vietnamese";
        folder.data_only = true;
        folder.graph = "a v b c";
        folder.locale = r.locale;
        test::write_language_folder(t.path(), folder);
        data_only_language_info info(t.path(), "/config/dicts/Vietnamese");
        EXPECT_EQ(info.get_name(), "Vietnamese");
        EXPECT_EQ(info.alpha2_code, r.alpha2);
        EXPECT_EQ(info.alpha3_code, r.alpha3);
        EXPECT_EQ(info.get_country(), r.country);
        EXPECT_EQ(info.get_ms_language_id(), r.ms_id);
        EXPECT_EQ(info.letters, of(U"ab"));
        EXPECT_EQ(info.vowels, of(U"a"));
        EXPECT_FALSE(info.has_flag_one() || info.has_flag_two() || info.accepts_stress_marks());
    }
}

// Settings keyed by the bare name, by the 'dmo' code or by the folder name 'Demo' all leave the
// values read from the folder in place after the file loads.
TEST(DataOnlyLanguageInfo, LocaleSettingsStayOutOfTheEnginesRegistry) {
    test::temp_folder t;
    test::write_language_folder(t.path(), test::data_only_language("Demo"));
    vietnamese_info info(t.path(), "/d");
    settings_registry registry;
    info.register_settings(registry);
    registry.load_settings_file(
        t.write("x.ini", "language2 = zz\nlanguages.dmo.language2 = zz\nlanguages.Demo.ms_id = 7\n"));
    EXPECT_EQ(info.locale.language2.get(), "dm");
    EXPECT_EQ(info.get_ms_language_id(), 4096u);
    EXPECT_EQ(info.alpha3_code, "dmo");
}

// An empty folder path throws std::invalid_argument before any file is read. A graph.txt that is
// missing, or that is a folder (the second pass makes one), fails to open, and the message names
// its full path.
TEST(DataOnlyLanguageInfo, FailsWithoutItsFiles) {
    test::temp_folder t;
    try {
        data_only_language_info info("", "/d");
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Empty path component");
    }
    test::language_folder folder = test::data_only_language("Demo");
    folder.graph.reset();
    test::write_language_folder(t.path(), folder);
    for (bool as_folder : {false, true}) {
        if (as_folder) t.make_folder("graph.txt");
        try {
            data_only_language_info info(t.path(), "/d");
            ADD_FAILURE() << "no error";
        } catch (const io::open_error& e) {
            EXPECT_EQ(e.what(), "Unable to open " + (t / "graph.txt"));
        }
    }
}

}  // namespace
}  // namespace Orvanel
