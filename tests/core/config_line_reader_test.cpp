/*
 * Tests config_line_reader, which reads key=value lines with optional [section] headers from a
 * stream or a file, and decode_char_references, which turns #number; references into UTF-8. Lines
 * are trimmed of white space, including Unicode spaces and '\r', and split at the first '='. A
 * line is dropped when its key or value ends up empty or a reference is invalid, and reading goes
 * on with the next line.
 */
#include "core/config_line_reader.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

// Defaulted == and the << below let EXPECT_EQ compare and print vectors of pairs.
struct pair {
    std::string section, key, value;
    bool operator==(const pair&) const = default;
};

std::ostream& operator<<(std::ostream& out, const pair& p) {
    return out << "[" << p.section << "] " << p.key << "=" << p.value;
}

// Reads every pair, then checks that the reader reports its end and that next keeps returning
// false once exhausted.
std::vector<pair> read_all(const std::string& content) {
    config_line_reader reader(std::make_unique<std::istringstream>(content));
    std::vector<pair> pairs;
    while (reader.next()) pairs.push_back({reader.section(), reader.key(), reader.value()});
    EXPECT_TRUE(reader.at_end());
    EXPECT_FALSE(reader.next());
    return pairs;
}

TEST(ConfigLineReader, Lines) {
    struct row {
        std::string content;
        std::vector<pair> pairs;
    };
    // Among these cases, references are #decimal; or #xhex; and are decoded after trimming. Digits
    // stop at the first non-digit and the rest up to ';' is ignored. Uppercase X, surrogates, code
    // points above 0x10FFFF, overflowing numbers and a '#' without ';' drop the whole line. A
    // decoded '#' is not read again, so "#35;1" gives "#1". A byte-order mark stays part of the
    // first key, so it cannot start a comment or a section, and after an empty or blank header the
    // following pairs drop out.
    const row rows[] = {
        {"key = value", {{"", "key", "value"}}},
        {"a=b=c", {{"", "a", "b=c"}}},
        {"=x", {}},
        {"x=", {}},
        {"x", {}},
        {"  = x", {}},  // the '=' comes first once the line is trimmed
        {"k =  ", {}},
        {"\t k\u00A0=\u3000v \r", {{"", "k", "v"}}},
        {"k=v\r\nj=w\r\n", {{"", "k", "v"}, {"", "j", "w"}}},
        {"; comment=1\n  ;x=2\nk=v ; not a comment", {{"", "k", "v ; not a comment"}}},
        {"k=\"quoted\"", {{"", "k", "\"quoted\""}}},
        {"k=caf#233;", {{"", "k", "caf\u00E9"}}},
        {"k=#x41;#66;#x1F600;", {{"", "k", "AB\U0001F600"}}},
        {"k=#35;1", {{"", "k", "#1"}}},
        {"k=# 65 ;", {{"", "k", "A"}}},  // white space before the number, the rest up to ';' ignored
        {"k=#65abc;", {{"", "k", "A"}}},
        {"k=#32;", {{"", "k", " "}}},  // decoded after trimming
        {"k=#1114111;", {{"", "k", "\U0010FFFF"}}},
        {"k=a#", {}},
        {"k=#;", {}},
        {"k=#x;", {}},
        {"k=#abc;", {}},
        {"k=#-1;", {}},
        {"k=#X41;", {}},
        {"k=#xD800;", {}},
        {"k=#57343;", {}},
        {"k=#1114112;", {}},
        {"k=#99999999999999999999;", {}},
        {"k=ok #65; and # alone", {}},
        {"k=\xFF\nj=w", {{"", "j", "w"}}},  // an invalid line is skipped, the rest read
        {"\xEF\xBB\xBFk=v", {{"", "\uFEFFk", "v"}}},
        {"\xEF\xBB\xBF;k=v", {{"", "\uFEFF;k", "v"}}},    // not a comment after a byte-order mark
        {"\xEF\xBB\xBF[s]\nk=v", {{"", "k", "v"}}},  // nor a section
        {"a=1\n[s]\nb=2\n[ t ]\nc=3", {{"", "a", "1"}, {"s", "b", "2"}, {"t", "c", "3"}}},
        {"a=1\n[]\nb=2", {{"", "a", "1"}}},
        {"a=1\n[ \t]\nb=2", {{"", "a", "1"}}},
        {"[s]\na=1\n[]\nb=2", {{"s", "a", "1"}}},
        {"[\n[s\nk=v", {{"", "k", "v"}}},
        {"[a]=b", {{"", "[a]", "b"}}},
        {"", {}},
        {"\n\n  \n", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.content);
        EXPECT_EQ(read_all(r.content), r.pairs);
    }
}

TEST(ConfigLineReader, DecodeCharReferences) {
    EXPECT_EQ(decode_char_references("plain"), "plain");
    EXPECT_EQ(decode_char_references(""), "");
    // The hex digits after "#x" may carry their own 0x prefix and still decode to 0x41.
    EXPECT_EQ(decode_char_references("#x0x41;"), "A");
    // Code point 0 is accepted and gives one NUL byte.
    EXPECT_EQ(decode_char_references("#0;"), std::string(1, '\0'));
    // A '#' with no ';' after it makes the decoder return an empty string, matching the dropped
    // "k=a#" line.
    EXPECT_EQ(decode_char_references("a#"), "");
}

// Built from a path, the reader opens the file itself; a missing file throws io::open_error whose
// text is "Unable to open " followed by the path.
TEST(ConfigLineReader, OpensFilesAsText) {
    test::temp_folder t;
    config_line_reader reader(t.write("a.conf", "x = 1\ny = 2\n"));
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.key(), "x");
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.value(), "2");
    EXPECT_FALSE(reader.next());

    const auto missing = t / "missing.conf";
    try {
        config_line_reader bad(missing);
        ADD_FAILURE() << "no error";
    } catch (const io::open_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open " + missing);
    }
}

}  // namespace
}  // namespace Orvanel
