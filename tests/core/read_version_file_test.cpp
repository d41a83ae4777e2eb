/*
 * Checks read_version_file. It returns the revision declared in the first line with content beyond
 * semicolons and white space, when that line is a remark of ";" then "V" and a number; otherwise
 * it returns nothing. A missing file raises open_error instead.
 */
#include "core/read_version_file.hpp"

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

TEST(ReadVersionFile, Declarations) {
    struct row {
        std::string content;
        std::optional<std::uint64_t> revision;
    };
    // Extra semicolons and blanks are passed over, a "+" sign is allowed but not "-", text after
    // the number is ignored, and a value above the 64-bit maximum gives nothing.
    const row rows[] = {
        {";V 3\nrule\n", 3},
        {" ; ; V 3 extra\n", 3},
        {";;;\n;V7\n", 7},
        {"\n  \n;;  ;\n\t;; V 12\n", 12},
        {";V 5\r\nrule\r\n", 5},
        {";;V12;34", 12},
        {";V +8", 8},
        {";V 18446744073709551615", 18446744073709551615ull},
        {";V 18446744073709551616", std::nullopt},
        {"; my words\n;V 3\n", std::nullopt},  // only the first remark counts
        {"rule\n;V 3\n", std::nullopt},
        {"\n \n\t\n", std::nullopt},
        {"", std::nullopt},
        {"\xFF\n;V 3\n", std::nullopt},
        {";V\n", std::nullopt},
        {";Vx\n", std::nullopt},
        {";V -1\n", std::nullopt},
        {";v 3\n", std::nullopt},
        {";\u00A0V 4", 4},             // any white space before the "V"...
        {";V\u00A09", std::nullopt},  // ...but only blanks, tabs and line ends before the number
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.content);
        test::temp_folder t;
        EXPECT_EQ(read_version_file(t.write("dict.txt", r.content)), r.revision);
    }
}

TEST(ReadVersionFile, MissingFileRaisesTheOpenError) {
    test::temp_folder t;
    const auto path = t / "missing.txt";
    try {
        read_version_file(path);
        ADD_FAILURE() << "no error";
    } catch (const io::open_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open " + path);
    }
}

}  // namespace
}  // namespace Orvanel
