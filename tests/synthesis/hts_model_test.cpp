// Loading "voice.data" into a model set.
#include "synthesis/hts/hts_error.hpp"
#include "synthesis/hts/hts_model.hpp"

#include "support/temp_folder.hpp"
#include "support/voice_data_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Orvanel {
namespace {

using test::leaf_pdf;
using test::voice_data;

// Two states, a spectrum stream of two values with three windows, an MSD
// log-F0 stream with GV, and a duration model with a tree.
voice_data small_voice() {
    voice_data v;
    v.num_states = 2;
    // Node 0 asks C-a: yes gives dur_1, no gives dur_2.
    v.duration.trees = "QS \"C-a\" { \"*-a+*\" }\n{*}[2]\n{\n0 \"C-a\" \"dur_2\" \"dur_1\"\n}\n";
    v.duration.pdfs = {{leaf_pdf({3, 4}, {1, 2}), leaf_pdf({5, 6}, {1, 1})}};
    test::voice_stream mcp;
    mcp.name = "MCP";
    mcp.vector_length = 2;
    mcp.windows = {{1.0}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}};
    // Two values × three windows × a mean and a variance make the 12 floats of the single pdf.
    mcp.model.pdfs = {{std::vector<float>(12, 0.25f)}};
    mcp.option = "ALPHA=0.42";
    test::voice_stream lf0;
    lf0.name = "LF0";
    lf0.msd = true;
    // A two-coefficient window; the test below reads its widths as -1 to 0.
    lf0.windows = {{1.0}, {-0.5, 0.5}};
    // Two means, two variances, then the voiced weight: five floats.
    lf0.model.pdfs = {{leaf_pdf({5.0f, 0.0f}, {0.1f, 0.2f}, 0.9f)}};
    lf0.gv = test::voice_model{"", {{leaf_pdf({0.01f}, {0.001f})}}};
    v.streams = {mcp, lf0};
    return v;
}

struct load_result {
    bool ok = false;
    HTS_ModelSet ms;
    std::string diagnostics;
    std::string fatal;
};

// Fatal reports are caught so a row can compare their text; stderr is captured around both
// outcomes.
load_result load(const std::string& bytes) {
    load_result r;
    testing::internal::CaptureStderr();
    try {
        r.ok = HTS_ModelSet_load_from_data(&r.ms, bytes);
    } catch (const hts_fatal_report& e) {
        r.fatal = e.what();
    }
    r.diagnostics = testing::internal::GetCapturedStderr();
    return r;
}

// Replaces the first occurrence only; if none is found, the calling test fails and the text comes
// back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(HtsModelSet, LoadsHeaderWindowsModelsAndGv) {
    const auto r = load(test::write_voice_data(small_voice()));
    ASSERT_TRUE(r.ok) << r.diagnostics;
    const HTS_ModelSet& ms = r.ms;
    EXPECT_EQ(ms.sampling_frequency, 16000u);
    EXPECT_EQ(ms.frame_period, 80u);
    EXPECT_EQ(ms.num_voices, 1u);
    EXPECT_EQ(ms.num_states, 2u);
    EXPECT_EQ(ms.num_streams, 2u);
    EXPECT_EQ(ms.hts_voice_version, "1.0");
    EXPECT_EQ(ms.fullcontext_format, "TEST");
    EXPECT_STREQ(HTS_ModelSet_get_option(ms, 0), "ALPHA=0.42");
    EXPECT_EQ(HTS_ModelSet_get_option(ms, 1), nullptr);

    const HTS_Window& w = ms.window[0];
    ASSERT_EQ(w.size, 3u);
    // A one-coefficient window spans 0 to 0 and a three-coefficient window spans -1 to 1, so the
    // widest reach is 1.
    EXPECT_EQ(w.l_width, (std::vector<std::int32_t>{0, -1, -1}));
    EXPECT_EQ(w.r_width, (std::vector<std::int32_t>{0, 1, 1}));
    // Window 1 at offset -1 is its first coefficient, -0.5; window 2 at offset 0 is its middle
    // one.
    EXPECT_EQ(HTS_Window_coefficient(w, 1, -1), -0.5);
    EXPECT_EQ(HTS_Window_coefficient(w, 2, 0), -2.0);
    EXPECT_EQ(w.max_width, 1u);
    EXPECT_EQ(ms.window[1].l_width[1], -1);
    EXPECT_EQ(ms.window[1].r_width[1], 0);

    const HTS_Model& d = ms.duration[0];
    EXPECT_EQ(d.ntree, 1u);
    EXPECT_EQ(d.npdf, (std::vector<std::size_t>{2}));
    // The second pdf of state 2 holds means 5 and 6. Pdf 3 is past the two pdfs, and nothing is
    // found for state 3.
    ASSERT_NE(HTS_Model_get_pdf(d, 2, 2), nullptr);
    EXPECT_EQ(HTS_Model_get_pdf(d, 2, 2)[1], 6.0f);
    EXPECT_EQ(HTS_Model_get_pdf(d, 2, 3), nullptr);
    EXPECT_EQ(HTS_Model_get_pdf(d, 3, 1), nullptr);

    EXPECT_EQ(HTS_ModelSet_get_vector_length(ms, 0), 2u);
    EXPECT_EQ(HTS_ModelSet_get_window_size(ms, 0), 3u);
    EXPECT_FALSE(HTS_ModelSet_is_msd(ms, 0));
    EXPECT_TRUE(HTS_ModelSet_is_msd(ms, 1));
    EXPECT_FALSE(HTS_ModelSet_use_gv(ms, 0));
    EXPECT_TRUE(HTS_ModelSet_use_gv(ms, 1));
    const float* lf0 = HTS_Model_get_pdf(ms.stream[0][1], 2, 1);
    ASSERT_NE(lf0, nullptr);
    EXPECT_EQ(lf0[4], 0.9f);  // the voiced weight after two means and two variances
    // No trailer, so no remap row.
    EXPECT_EQ(ms.stream[0][0].remap_row, 0);
    EXPECT_FALSE(ms.gv_off_context.has_value());
}

TEST(HtsModelSet, ReadsFromAFileAndRefusesAMissingOne) {
    test::temp_folder t;
    t.write("voice.data", test::write_voice_data(small_voice()));
    HTS_ModelSet ms;
    // A missing file clears the set loaded before it, and an empty path list fails.
    EXPECT_TRUE(HTS_ModelSet_load(&ms, {t / "voice.data"}));
    EXPECT_EQ(ms.num_streams, 2u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(HTS_ModelSet_load(&ms, {t / "none.data"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: HTS_fopen: Cannot open " + (t / "none.data") + ".\n");
    EXPECT_EQ(ms.num_streams, 0u);
    EXPECT_FALSE(HTS_ModelSet_load(&ms, {}));
}

TEST(HtsModelSet, MalformedFilesAreRefused) {
    const std::string good = test::write_voice_data(small_voice());
    using edit = std::function<std::string(const std::string&)>;
    struct row {
        std::string what;
        edit change;
        std::string diagnostics;  // empty: any
        std::string fatal;
    };
    auto rep = [](std::string from, std::string to) {
        return [=](const std::string& s) { return replaced(s, from, to); };
    };
    // Each edit must fail by returning false, with no fatal report and a cleared set; a carriage
    // return after '[GLOBAL]' is already enough to refuse the file.
    const std::vector<row> rows = {
        {"CR LF line ends", [](const std::string& s) { return replaced(s, "[GLOBAL]\n", "[GLOBAL]\r\n"); }, "", ""},
        {"no [STREAM]", rep("[STREAM]\n", "[STREM]\n"), "", ""},
        {"too few stream names", rep("STREAM_TYPE:MCP,LF0", "STREAM_TYPE:MCP"), "", ""},
        {"pdf range of an unknown stream", rep("STREAM_PDF[LF0]", "STREAM_PDF[F0]"), "", ""},
        {"two ranges for three windows",
         [](const std::string& s) {
             // Drops the last comma-separated range of the line, which leaves two ranges for three
             // windows.
             const auto at = s.find("STREAM_WIN[MCP]:");
             const auto end = s.find('\n', at);
             const std::string line = s.substr(at, end - at);
             return replaced(s, line, line.substr(0, line.rfind(',')));
         },
         "", ""},
        {"zero frame period", rep("FRAME_PERIOD:80", "FRAME_PERIOD:0"),
         "\nWarning: HTS_ModelSet_load: Sampling frequency, frame period, states and streams must be positive.\n", ""},
        {"duration pdf past the end",
         [](const std::string& s) {
             const auto at = s.find("DURATION_PDF:");
             const auto end = s.find('\n', at);
             // A range that reaches far past the end of the data.
             return s.substr(0, at) + "DURATION_PDF:0-99999" + s.substr(end);
         },
         "", ""},
    };
    for (const auto& r : rows) {
        const auto result = load(r.change(good));
        EXPECT_FALSE(result.ok) << r.what;
        EXPECT_EQ(result.ms.num_streams, 0u) << r.what;
        if (!r.diagnostics.empty()) {
            EXPECT_EQ(result.diagnostics, r.diagnostics) << r.what;
        }
        EXPECT_EQ(result.fatal, r.fatal) << r.what;
    }
}

TEST(HtsModelSet, WindowCountsAndPdfCountsAreChecked) {
    struct row {
        std::string what;
        std::function<void(voice_data&)> change;
        bool ok;
        std::string fatal;
        std::string diagnostics;
    };
    // Only the zero count is fatal and thrown. d_3 names a third pdf of the two-pdf duration
    // block, which warns and fails. A two-coefficient window loads.
    const std::vector<row> rows = {
        {"a window of two coefficients", [](voice_data& v) { v.streams[0].windows[1] = {-1.0, 1.0}; }, true, "", ""},
        {"a window of no coefficients", [](voice_data& v) { v.streams[0].windows[1] = {}; }, false, "", ""},
        {"a first pdf count of 0", [](voice_data& v) { v.streams[0].model.pdfs = {{}}; }, false,
         "HTS_Model_load_pdf: # of pdfs at 2-th state should be positive.\n", ""},
        {"fewer floats than the counts need", [](voice_data& v) { v.streams[0].model.pdfs[0][0].pop_back(); }, false, "",
         ""},
        {"a leaf beyond the tree's pdfs",
         [](voice_data& v) { v.duration.trees = "QS q { \"x\" }\n{*}[2]\n{\n0 q d_3 d_1\n}\n"; }, false, "",
         "\nWarning: HTS_Model_load_pdf: Tree 2 refers to pdf 3 of its 2 pdfs.\n"},
    };
    for (const auto& r : rows) {
        voice_data v = small_voice();
        r.change(v);
        const auto result = load(test::write_voice_data(v));
        EXPECT_EQ(result.ok, r.ok) << r.what << result.diagnostics;
        EXPECT_EQ(result.fatal, r.fatal) << r.what;
        if (!r.diagnostics.empty()) {
            EXPECT_EQ(result.diagnostics, r.diagnostics) << r.what;
        }
    }
    // A pdf block that ends inside its counts names the first count it lacks.
    {
        voice_data v = small_voice();
        v.streams[0].model.trees = "{*}[2] a_1\n{*}[3] b_1\n";
        v.streams[0].model.pdfs = {{std::vector<float>(12, 0.25f)}, {std::vector<float>(12, 0.5f)}};
        std::string text = test::write_voice_data(v);
        // 16 is the length of 'STREAM_PDF[MCP]:'. The range is cut to end three bytes past its
        // start, room for the first count only, so the state-3 count is the one missing.
        const auto at = text.find("STREAM_PDF[MCP]:") + 16;
        const auto dash = text.find('-', at);
        const std::string start = text.substr(at, dash - at);
        const auto end = text.find('\n', at);
        text = text.substr(0, at) + start + "-" + std::to_string(std::stoul(start) + 3) + text.substr(end);
        const auto result = load(text);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.fatal, "HTS_Model_load_pdf: # of pdfs at 3-th state should be positive.\n");
    }
    // The MSD flag is set by a value that begins with "1" only.
    std::string text = test::write_voice_data(small_voice());
    // 'true' does not begin with '1', so the stream loads as non-MSD.
    auto r = load(replaced(text, "IS_MSD[LF0]:1", "IS_MSD[LF0]:true"));
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(HTS_ModelSet_is_msd(r.ms, 1));
    r = load(replaced(text, "IS_MSD[MCP]:0", "IS_MSD[MCP]:1yes"));
    EXPECT_FALSE(r.ok);  // now MSD: every pdf needs one float more than the block holds
}

TEST(HtsModelSet, UnknownLinesWarnAndLaterKeysWin) {
    voice_data v = small_voice();
    v.global_lines = {"SPEAKER:nobody", "FRAME_PERIOD:120", "COMMENT:anything"};
    const auto r = load(test::write_voice_data(v));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ms.frame_period, 120u);
    // SPEAKER draws a warning, COMMENT passes silently, and the second FRAME_PERIOD replaces the
    // first one's 80.
    EXPECT_EQ(r.diagnostics, "\nWarning: HTS_ModelSet_load: Unknown option SPEAKER:nobody.\n");
}

TEST(HtsModelSet, RemapTrailer) {
    struct row {
        std::string what;
        std::string trailer;
        bool ok;
        std::int32_t row_value;
    };
    auto ints = [](std::vector<std::int32_t> v) {
        std::string s;
        for (auto x : v) test::put_u32_le(s, static_cast<std::uint32_t>(x));
        return s;
    };
    // The trailer is four little-endian 32-bit values after the data. A row of 0 or less, a
    // partial trailer or a negative last value is refused; only a whole, valid trailer sets the
    // spectrum stream's remap row.
    const std::vector<row> rows = {
        {"none", "", true, 0},
        {"complete", ints({3, 1, 1, 0}), true, 3},
        {"row 0", ints({0, 1, 1, 0}), false, 0},
        {"negative row", ints({-2, 1, 1, 0}), false, 0},
        {"only 4 bytes", ints({3}), false, 0},
        {"only 8 bytes", ints({3, 1}), false, 0},
        {"negative first component", ints({3, 1, 1, -4}), false, 0},
    };
    const std::string good = test::write_voice_data(small_voice());
    for (const auto& r : rows) {
        const auto result = load(good + r.trailer);
        EXPECT_EQ(result.ok, r.ok) << r.what;
        if (r.ok) {
            EXPECT_EQ(result.ms.stream[0][0].remap_row, r.row_value) << r.what;
        }
    }
    // Row 31 and row 0 both give row 1's table.
    EXPECT_EQ(HTS_remap_row(31), HTS_remap_row(1));
    EXPECT_EQ(HTS_remap_row(0), HTS_remap_row(1));
    // Every table for rows 1 to 30 is a permutation of the eight leaf positions 0 to 7.
    for (std::int32_t row = 1; row <= 30; ++row) {
        auto sorted = HTS_remap_row(row);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::array<std::uint32_t, 8>{0, 1, 2, 3, 4, 5, 6, 7})) << "row " << row;
    }
}

TEST(HtsModelSet, GvOffContextBecomesAQuestion) {
    voice_data v = small_voice();
    // Quoted patterns separated by commas become the patterns of one question named 'GV-Off'.
    v.gv_off_context = "\"*-sil+*\",\"*-pau+*\"";
    const auto r = load(test::write_voice_data(v));
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.ms.gv_off_context.has_value());
    EXPECT_EQ(r.ms.gv_off_context->name, "GV-Off");
    EXPECT_EQ(r.ms.gv_off_context->patterns, (std::vector<std::string>{"*-sil+*", "*-pau+*"}));
}

TEST(HtsModelSet, HugeCountsAllocateNothing) {
    voice_data v = small_voice();
    std::string text = test::write_voice_data(v);
    // Claim a 2^31-long spectrum vector: the pdf block cannot hold it.
    const auto r = load(replaced(text, "VECTOR_LENGTH[MCP]:2", "VECTOR_LENGTH[MCP]:2147483647"));
    EXPECT_FALSE(r.ok);
    // A state count beyond 32 bits must be refused as well.
    const auto s = load(replaced(text, "NUM_STATES:2", "NUM_STATES:99999999999"));
    EXPECT_FALSE(s.ok);
}

}  // namespace
}  // namespace Orvanel

namespace Orvanel {
namespace {

// Every prefix of a voice file, and the file with each byte of its data
// changed, loads or fails cleanly (the sanitizers watch for the rest).
TEST(HtsModelSet, CutAndDamagedFilesNeverMisbehave) {
    test::voice_data v = small_voice();
    // A trailer is appended so the cuts also fall inside it.
    v.trailer = std::array<std::int32_t, 4>{2, 1, 1, 0};
    const std::string good = test::write_voice_data(v);
    testing::internal::CaptureStderr();
    std::size_t loaded = 0;
    // n stops short of the full size, so the whole file is never loaded here.
    for (std::size_t n = 0; n < good.size(); ++n) {
        HTS_ModelSet ms;
        try {
            loaded += HTS_ModelSet_load_from_data(&ms, good.substr(0, n)) ? 1 : 0;
        } catch (const hts_fatal_report&) {
        }
    }
    // Adding 7 skips '[DATA]\n', so only bytes after the text header are damaged.
    const std::size_t data_start = good.find("[DATA]\n") + 7;
    // Each byte is tried as a zero, an all-ones byte, a digit, a brace and a space.
    for (std::size_t i = data_start; i < good.size(); ++i)
        for (char c : {'\0', '\xff', '9', '{', ' '}) {
            std::string damaged = good;
            damaged[i] = c;
            HTS_ModelSet ms;
            try {
                HTS_ModelSet_load_from_data(&ms, damaged);
            } catch (const hts_fatal_report&) {
            }
        }
    testing::internal::GetCapturedStderr();
    // The trailer is 16 bytes and any part of it is refused, so the only prefix that loads is the
    // one of size − 16, which ends where the trailer begins.
    EXPECT_EQ(loaded, 1u);  // only the file that ends right after its last block
}

}  // namespace
}  // namespace Orvanel
