// File objects, readers and the error report of the model core.
#include "synthesis/hts/hts_error.hpp"
#include "synthesis/hts/hts_file.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvanel {
namespace {

// Reads until the reader reports nothing left, using the line reader or the token reader as asked.
std::vector<std::string> all_tokens(std::string_view data, bool lines) {
    auto f = HTS_fopen_from_data(data);
    std::vector<std::string> out;
    std::string t;
    while (lines ? HTS_get_line_from_fp(f.get(), t) : HTS_get_token_from_fp(f.get(), t)) out.push_back(t);
    return out;
}

TEST(HtsFile, TokensAndLinesSplitTheWayTheVoiceFileNeeds) {
    struct row {
        std::string data;
        bool lines;
        std::vector<std::string> expected;
    };
    // Tokens split on spaces, tabs and newlines. Lines split only on newlines, skip empty lines
    // and keep a trailing carriage return, as the fourth row shows.
    const std::vector<row> rows = {
        {"3 -0.5\t0.0\n0.5", false, {"3", "-0.5", "0.0", "0.5"}},
        {"  \n\t", false, {}},
        {"last", false, {"last"}},
        {"[GLOBAL]\n\n\nA: 1 2\r\nB", true, {"[GLOBAL]", "A: 1 2\r", "B"}},
        {"\n\n", true, {}},
    };
    for (const auto& r : rows) EXPECT_EQ(all_tokens(r.data, r.lines), r.expected) << r.data;
}

TEST(HtsFile, BlocksAreCutOnlyWhenTheBytesAreThere) {
    auto f = HTS_fopen_from_data("abcdef");
    ASSERT_TRUE(HTS_fseek(f.get(), 2, HTS_seek::set));
    // Asking for more bytes than remain fails and leaves the position at 2.
    EXPECT_EQ(HTS_fopen_from_fp(f.get(), 5), nullptr);
    EXPECT_EQ(HTS_ftell(f.get()), 2u);
    EXPECT_EQ(HTS_fopen_from_fp(f.get(), 0), nullptr);
    EXPECT_EQ(HTS_fopen_from_fp(nullptr, 1), nullptr);
    // Four bytes fit: the block copies them, starts at its own position 0 and moves the source to
    // its end.
    auto block = HTS_fopen_from_fp(f.get(), 4);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(HTS_feof(f.get()));
    EXPECT_EQ(HTS_fgetc(f.get()), -1);
    EXPECT_EQ(block->data, "cdef");
    EXPECT_EQ(HTS_ftell(block.get()), 0u);

    // Items read whole: 6 bytes hold one 4-byte item.
    std::uint32_t items[2] = {0, 0};
    auto g = HTS_fopen_from_data(std::string("\x01\x00\x00\x00\x02\x00", 6));
    EXPECT_EQ(HTS_fread(items, 4, 2, g.get()), 1u);
    EXPECT_EQ(items[0], 1u);
}

TEST(HtsFile, OpensFilesAndCopiesBlocksFromThem) {
    test::temp_folder t;
    t.write("v.data", "head\nbody");
    auto f = HTS_fopen(t / "v.data");
    ASSERT_NE(f, nullptr);
    std::string line;
    ASSERT_TRUE(HTS_get_line_from_fp(f.get(), line));
    EXPECT_EQ(line, "head");
    // Five bytes, "head" and its newline, are consumed, though the returned line excludes the
    // newline.
    EXPECT_EQ(HTS_ftell(f.get()), 5u);
    EXPECT_EQ(HTS_fopen_from_fp(f.get(), 5), nullptr);  // four bytes are left
    // The failed cut left the position at 5, so this seek changes nothing before the four-byte cut
    // succeeds.
    ASSERT_TRUE(HTS_fseek(f.get(), 5, HTS_seek::set));
    auto block = HTS_fopen_from_fp(f.get(), 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->data, "body");

    testing::internal::CaptureStderr();
    EXPECT_EQ(HTS_fopen(t / "missing"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nWarning: HTS_fopen: Cannot open " + (t / "missing") + ".\n");
}

TEST(HtsError, WarningsGoOnAndFatalReportsThrowAfterWriting) {
    testing::internal::CaptureStderr();
    // Levels 0 and -1 only write a warning and return; level 1 writes an error and then throws
    // with the formatted text.
    HTS_error(0, "first %d.\n", 1);
    HTS_error(-1, "second.\n");
    try {
        HTS_error(1, "broken %s.\n", "file");
        ADD_FAILURE() << "a fatal report must throw";
    } catch (const hts_fatal_report& e) {
        EXPECT_STREQ(e.what(), "broken file.\n");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: first 1.\n\nWarning: second.\n\nError: broken file.\n");
    // These two error types carry fixed messages.
    EXPECT_STREQ(hts_initialization_error().what(), "HTS Engine initialization error");
    EXPECT_STREQ(hts_synthesis_error().what(), "HTS synthesis error");
}

}  // namespace
}  // namespace Orvanel
