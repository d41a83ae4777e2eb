// Durations and the state sequence of a window.
#include "synthesis/hts/hts_sstream.hpp"

#include "support/voice_data_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvanel {
namespace {

using test::leaf_pdf;

TEST(HtsDurations, DefaultDurationsRoundHalvesUpToAtLeastOneFrame) {
    const double means[] = {2.4, 2.5, 0.3, 1e30, -4};
    std::size_t d[5];
    EXPECT_EQ(HTS_set_default_duration(d, means, 5), 2 + 3 + 1 + HTS_max_state_frames + 1.0);
    EXPECT_EQ(std::vector<std::size_t>(d, d + 5), (std::vector<std::size_t>{2, 3, 1, HTS_max_state_frames, 1}));
}

TEST(HtsDurations, SpecifiedDurationsShareTheTargetByVariance) {
    struct row {
        std::vector<double> mean, vari;
        double target;
        double total;
        std::vector<std::size_t> expected;
        bool warns;
    };
    // means 2 and 3, variances 1 and 1, 10 frames: rho = 2.5 gives 5 and 6;
    // one frame too many, both candidates are 0.5 from rho, the first loses it.
    // means 1,1 variances 1,3, 9 frames: rho = 7/4 gives 3 and 6 (2.75+0.5 → 3,
    // 6.25+0.5 → 6): 9 already.
    const std::vector<row> rows = {
        {{2, 3}, {1, 1}, 10, 10, {4, 6}, false},
        {{1, 1}, {1, 3}, 9, 9, {3, 6}, false},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 3.4, 5, {1, 1, 1, 1, 1}, true},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 5, 5, {1, 1, 1, 1, 1}, false},
        {{2, 2}, {0, 0}, 7, 7, {1, 6}, false},  // no variance to share by
    };
    for (const auto& r : rows) {
        std::vector<std::size_t> d(r.mean.size());
        testing::internal::CaptureStderr();
        EXPECT_EQ(HTS_set_specified_duration(d.data(), r.mean.data(), r.vari.data(), d.size(), r.target), r.total);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d, r.expected) << r.target;
        EXPECT_EQ(diagnostics.empty(), !r.warns) << diagnostics;
    }
}

// Three states; the spectrum stream's tree of state s gives mean 10 × (s − 1),
// variance s; the MSD stream's voiced weight is 0.9, 0.2, 0.7 by state and it
// has a GV model.
HTS_ModelSet three_state_set(std::vector<float> duration_means, std::optional<std::string> gv_off = std::nullopt) {
    test::voice_data v;
    v.num_states = 3;
    v.gv_off_context = gv_off;
    v.duration.pdfs = {{leaf_pdf(duration_means, {1, 1, 1})}};
    test::voice_stream mcp;
    mcp.name = "MCP";
    mcp.windows = {{1.0}, {-0.5, 0.0, 0.5}};
    mcp.model.trees = "{*}[2] a_1\n{*}[3] b_1\n{*}[4] c_1\n";
    for (int s = 2; s <= 4; ++s)
        mcp.model.pdfs.push_back({leaf_pdf({10.0f * float(s - 1), 1.0f}, {float(s), 2.0f})});
    test::voice_stream lf0;
    lf0.name = "LF0";
    lf0.msd = true;
    lf0.model.trees = mcp.model.trees;
    for (float w : {0.9f, 0.2f, 0.7f}) lf0.model.pdfs.push_back({leaf_pdf({5.0f}, {0.5f}, w)});
    lf0.gv = test::voice_model{"", {{leaf_pdf({0.25f}, {0.125f})}}};
    v.streams = {mcp, lf0};
    HTS_ModelSet ms;
    EXPECT_TRUE(HTS_ModelSet_load_from_data(&ms, test::write_voice_data(v)));
    return ms;
}

HTS_Label labels_of(const std::vector<std::string>& texts, std::size_t committed_before = 1) {
    HTS_Label l;
    HTS_Label_load_from_fp(&l, 16000, 80, texts);
    l.committed_before = committed_before;
    return l;
}

bool create(HTS_SStreamSet& sss, const HTS_ModelSet& ms, const HTS_Label& l, double speed = 1.0,
            bool alignment = false) {
    return HTS_SStreamSet_create(&sss, ms, l, alignment, speed, {1.0}, {{1.0, 1.0}}, {{1.0, 1.0}});
}

TEST(HtsStateSequence, DurationsParametersWindowsAndGv) {
    const HTS_ModelSet ms = three_state_set({2.4f, 2.5f, 0.3f});
    HTS_Label l = labels_of({"a", "b"});
    l.strings[1].duration_factor = 2.0;
    HTS_SStreamSet sss;
    ASSERT_TRUE(create(sss, ms, l));
    EXPECT_EQ(sss.nstate, 3u);
    EXPECT_EQ(sss.total_state, 6u);
    // The second label's means are doubled: 4.8, 5.0, 0.6.
    EXPECT_EQ(sss.duration, (std::vector<std::size_t>{2, 3, 1, 5, 5, 1}));
    EXPECT_EQ(sss.total_frame, 17u);
    const HTS_SStream& mcp = sss.sstream[0];
    EXPECT_EQ(mcp.mean[4], (std::vector<double>{20, 1}));
    EXPECT_EQ(mcp.vari[4], (std::vector<double>{3, 2}));
    EXPECT_EQ(mcp.win_size, 2u);
    EXPECT_EQ(mcp.win_max_width, 1u);
    EXPECT_TRUE(mcp.msd.empty());
    EXPECT_TRUE(mcp.gv_switch.empty());
    const HTS_SStream& lf0 = sss.sstream[1];
    EXPECT_FLOAT_EQ(static_cast<float>(lf0.msd[1]), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(lf0.msd[5]), 0.7f);
    EXPECT_EQ(lf0.gv_mean, (std::vector<double>{0.25}));
    EXPECT_EQ(lf0.gv_vari, (std::vector<double>{0.125}));
    EXPECT_EQ(lf0.gv_switch, std::vector<bool>(6, true));

    // While nothing of the utterance is committed, the first label's states
    // but its last take one frame each.
    HTS_SStreamSet first;
    ASSERT_TRUE(create(first, ms, labels_of({"a", "b"}, 0)));
    EXPECT_EQ(first.duration, (std::vector<std::size_t>{1, 1, 1, 2, 3, 1}));

    // At speed 2: 3.0 gives 2 frames, 0.4 one (at least one), 7.0 four.
    const HTS_ModelSet slow = three_state_set({3.0f, 0.4f, 7.0f});
    HTS_SStreamSet fast;
    ASSERT_TRUE(create(fast, slow, labels_of({"a"}), 2.0));
    EXPECT_EQ(fast.duration, (std::vector<std::size_t>{2, 1, 4}));
}

TEST(HtsStateSequence, GvOffLabelsSwitchGvOffInEveryState) {
    const HTS_ModelSet ms = three_state_set({1, 1, 1}, "\"sil*\"");
    HTS_SStreamSet sss;
    ASSERT_TRUE(create(sss, ms, labels_of({"sil-a", "a-b", "silence"})));
    EXPECT_EQ(sss.sstream[1].gv_switch, (std::vector<bool>{false, false, false, true, true, true, false, false, false}));
}

TEST(HtsStateSequence, AlignmentTakesDurationsFromLabelTimes) {
    const HTS_ModelSet ms = three_state_set({2, 2, 2});
    // 16000 Hz, 80 samples a frame: 50000 (100 ns units) is one frame; 0..9 frames
    // for the first label, the second label without times.
    HTS_Label l;
    HTS_Label_load_from_fp(&l, 16000, 80, std::vector<std::string>{"0 450000 a", "b"});
    l.committed_before = 1;
    HTS_SStreamSet sss;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(create(sss, ms, l, 1.0, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: HTS_SStreamSet_create: The time of final label is not specified.\n");
    // Nine frames over three states of mean 2, variance 1: rho 1, three each.
    EXPECT_EQ(sss.duration, (std::vector<std::size_t>{3, 3, 3, 2, 2, 2}));
}

TEST(HtsStateSequence, NoLabelsOrNoWeightGiveNoSequence) {
    const HTS_ModelSet ms = three_state_set({1, 1, 1});
    HTS_SStreamSet sss;
    EXPECT_FALSE(create(sss, ms, HTS_Label{}));
    EXPECT_FALSE(HTS_SStreamSet_create(&sss, ms, labels_of({"a"}), false, 1.0, {0.0}, {{1.0, 1.0}}, {{1.0, 1.0}}));
    EXPECT_FALSE(HTS_SStreamSet_create(&sss, ms, labels_of({"a"}), false, 1.0, {1.0}, {{1.0, 0.0}}, {{1.0, 1.0}}));
    EXPECT_FALSE(HTS_SStreamSet_create(&sss, ms, labels_of({"a"}), false, 1.0, {1.0}, {{1.0, 1.0}}, {{1.0, 0.0}}));
    // Weights that do not sum to 1 are normalised.
    ASSERT_TRUE(HTS_SStreamSet_create(&sss, ms, labels_of({"a"}), false, 1.0, {4.0}, {{2.0, 3.0}}, {{1.0, 5.0}}));
    EXPECT_EQ(sss.sstream[0].mean[0][0], 10.0);
    EXPECT_EQ(sss.sstream[1].gv_mean[0], 0.25);
}

}  // namespace
}  // namespace Orvanel
