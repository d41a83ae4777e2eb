/*
 * Tests two stored report values kept as encrypted files in the client folder. report_statistic
 * holds a number stored under "max" in <dir>/<name>_r and given as query parameter "mrtf";
 * reported_string_set holds a set of texts in <dir>/<name>_u that join() puts into one string.
 * Each object loads once, reset saves zero or removes the file, and read_statistic and
 * read_reported_strings are checked on text directly.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "client_fixture.hpp"
#include "core/path.hpp"
#include "pkg/report_statistic.hpp"
#include "pkg/reported_string_set.hpp"
#include "support/error_text.hpp"

namespace Orvanel::pkg {
namespace {

using test::client_folder;

TEST(ReportStatistic, FormatsItsValueInTheStreamsGeneralForm) {
    struct row {
        double value;
        const char* text;
    };
    // The stream's general form keeps six significant digits, so 1234567 becomes "1.23457e+06".
    for (const row& r : {row{0, "0"}, row{2.5, "2.5"}, row{1234567, "1.23457e+06"}, row{-0.125, "-0.125"}}) {
        EXPECT_EQ(format_statistic(r.value), r.text);
    }
}

TEST(ReportStatistic, LoadsOnceAndSavesZeroOnReset) {
    client_folder f;
    f.folder.make_folder("pkg");
    struct row {
        const char* name;
        std::optional<std::string> content;
        const char* value;
    };
    // Anything other than an object with a numeric "max" gives "0"; an integer 7 is read as a
    // number.
    const row rows[] = {
        {"no file", std::nullopt, "0"},
        {"a number", R"({"max":2.5})", "2.5"},
        {"an integer", R"({"max":7})", "7"},
        {"a string", R"({"max":"2.5"})", "0"},
        {"not an object", "[2.5]", "0"},
        {"another member", R"({"min":2.5})", "0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = f.dir() + "/pc_r";
        io::remove_file(path);
        if (r.content) write_encrypted_file(*r.content, path, f.key);
        report_statistic record;
        record.load_once(f.dir(), "pc", f.key);
        EXPECT_EQ(record.query_params(), (query_map{{"mrtf", r.value}}));
        record.reset();
        EXPECT_EQ(record.query_params(), (query_map{{"mrtf", "0"}}));
        // reset stores {"max":0.0} rather than removing the file.
        EXPECT_EQ(test::read_encrypted_json(path, f.key), boost::json::parse(R"({"max":0.0})"));
    }
    // A second folder changes nothing once loaded.
    write_encrypted_file(R"({"max":9})", f.dir() + "/other_r", f.key);
    report_statistic record;
    record.load_once(f.dir(), "pc", f.key);
    // The second load_once reads nothing, so other_r's 9 is ignored and the value stays the 0 that
    // the last row left in pc_r.
    record.load_once(f.dir(), "other", f.key);
    EXPECT_EQ(record.query_params(), (query_map{{"mrtf", "0"}}));
}

TEST(ReportedStringSet, JoinsItsTextsAndRemovesItsFileOnReset) {
    client_folder f;
    f.folder.make_folder("pkg");
    struct row {
        const char* name;
        std::optional<std::string> content;
        const char* joined;
    };
    const row rows[] = {
        {"no file", std::nullopt, ""},
        {"two texts", R"(["b","a"])", "a%2bb"},
        {"one text", R"(["x"])", "x"},
        {"not all strings", R"(["a",1])", ""},
        {"not an array", R"({"a":"b"})", ""},
        {"not JSON", "[", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = f.dir() + "/pc_u";
        io::remove_file(path);
        if (r.content) write_encrypted_file(*r.content, path, f.key);
        reported_string_set set;
        set.load_once(f.dir(), "pc", f.key);
        EXPECT_EQ(set.join(), r.joined);
        set.reset();
        EXPECT_EQ(set.join(), "");
        EXPECT_FALSE(is_regular_file(path));
    }
    // An unreadable file counts as empty.
    f.folder.write("pkg/pc_u", "plain text");
    reported_string_set set;
    set.load_once(f.dir(), "pc", f.key);
    EXPECT_EQ(set.join(), "");
}

TEST(ReportedValues, ContentsReadFromMemory) {
    struct statistic_row {
        const char* content;
        std::optional<double> value;
        const char* error;
    };
    const statistic_row statistics[] = {
        {R"({"max":2.5})", 2.5, "no error"},
        {R"({"max":7,"other":1})", 7, "no error"},
        {R"({"min":2.5})", std::nullopt, "no error"},
        {R"({"max":"2.5"})", std::nullopt, "not a number"},
        {"[2.5]", std::nullopt, "value is not an object"},
    };
    for (const auto& r : statistics) {
        SCOPED_TRACE(r.content);
        std::optional<double> value;
        EXPECT_EQ(Orvanel::test::error_of([&] { value = read_statistic(r.content, "max"); }), r.error);
        EXPECT_EQ(value, r.value);
    }
    EXPECT_EQ(Orvanel::test::error_of([] { (void)read_statistic("{", "max"); }), "incomplete JSON");

    struct strings_row {
        const char* content;
        std::optional<std::set<std::string>> texts;
    };
    const strings_row strings[] = {
        {R"(["b","a","b"])", std::set<std::string>{"a", "b"}},
        {"[]", std::set<std::string>{}},
        {R"(["a",1])", std::nullopt},
        {R"({"a":"b"})", std::nullopt},
        {"[", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& r : strings) EXPECT_EQ(read_reported_strings(r.content), r.texts) << r.content;
}

}  // namespace
}  // namespace Orvanel::pkg
