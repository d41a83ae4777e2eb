// The pitch contour editor: voiced runs, stylization, target frames and
// values, and the output contour.
#include "synthesis/pitch_contour_editor.hpp"

#include "core/item.hpp"
#include "core/utterance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Orvanel {
namespace {

constexpr double lzero = -1e10;
const double ln2 = std::numbers::ln2;

// Key levels of a voice whose key is hz.
key_levels levels_for(double hz) {
    key_levels k;
    k.key = std::log(hz);
    k.low = k.key - ln2 / 2;
    k.high = k.key + ln2 / 2;
    k.top = k.high + ln2 / 6;
    return k;
}

// An input list of labels with the given frame counts, one after the other.
synthesis_input labels_of(const std::vector<std::uint32_t>& counts) {
    synthesis_input list;
    std::uint32_t start = 0;
    for (std::uint32_t c : counts) {
        synthesis_label l;
        l.start_frame = start;
        l.frame_count = c;
        list.push_back(l);
        start += c;
    }
    return list;
}

const synthesis_label* nth(const synthesis_input& list, std::size_t n) { return &*std::next(list.begin(), long(n)); }

TEST(PitchContourEditor, WithoutTargetsTheOutputFollowsTheInput) {
    pitch_contour_editor e;
    e.levels = levels_for(200);
    e.enabled = true;
    EXPECT_TRUE(e.takes_part());
    const std::vector<double> in = {lzero, 5.0, 5.1, 5.2, lzero, lzero, 5.3, 5.4};
    for (std::size_t i = 0; i < in.size(); ++i) {
        e.add_frame(in[i]);
        EXPECT_EQ(e.output_size(), i + 1);
    }
    e.finish_utterance();
    EXPECT_EQ(e.output_lf0, in);
    ASSERT_EQ(e.voiced_runs.size(), 2u);
    EXPECT_EQ(e.voiced_runs[0].start, 1u);
    EXPECT_EQ(e.voiced_runs[0].length, 3u);
    EXPECT_TRUE(e.voiced_runs[0].closed);
    EXPECT_TRUE(e.voiced_runs[1].closed);
    EXPECT_EQ(e.frame_runs, (std::vector<std::uint64_t>{0, 0, 0, 0, 0, 0, 1, 1}));

    pitch_contour_editor keyless;
    keyless.enabled = true;
    EXPECT_FALSE(keyless.takes_part());
    EXPECT_DOUBLE_EQ(keyless.threshold, 0.08664339756999316);
}

TEST(PitchContourEditor, StylizationKeepsCornersAndDropsSmallBends) {
    struct row {
        double threshold;
        std::vector<double> in, out;
    };
    const std::vector<row> rows = {
        {1.0, {}, {}},
        {1.0, {3}, {3}},
        {1.0, {3, 9}, {3, 9}},
        // A straight ramp collapses to its end points and comes out the same.
        {0.0866, {5.0, 5.01, 5.02, 5.03, 5.04}, {5.0, 5.01, 5.02, 5.03, 5.04}},
        // A bend of 0.05 goes; the corner of a V stays.
        {0.0866, {0, 0.05, 0, 0.05, 0}, {0, 0, 0, 0, 0}},
        {0.5, {0, 1, 2, 3, 2, 1, 0}, {0, 1, 2, 3, 2, 1, 0}},
        // Equal errors: the lower frame goes first, which leaves the other
        // with an error of 1.
        {0.6, {0, 1, 1, 0}, {0, 0.5, 1, 0}},
    };
    for (const auto& r : rows) {
        const std::vector<double> got = stylize_voiced_run(r.threshold, r.in);
        ASSERT_EQ(got.size(), r.out.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], r.out[i], 1e-12) << i;
    }
    EXPECT_EQ(interpolate_linear(7, 3, 2.0, 3, 9.0), 2.0);
    EXPECT_DOUBLE_EQ(interpolate_linear(2, 4, 1.0, 8, 3.0), 0.0);
}

TEST(PitchContourEditor, AnAbsoluteTargetReplacesTheStylizedContour) {
    pitch_contour_editor e;
    e.levels = levels_for(200);
    e.enabled = true;
    const synthesis_input labels = labels_of({5, 5});
    e.reset(&labels);
    pitch_target t;
    t.position = 'I';
    t.value_code = 'b';
    t.first_label = t.last_label = nth(labels, 0);
    e.add_target(t);
    // A flat run with a small bump: stylized flat at 5.3.
    std::vector<double> in(10, 5.3);
    in[2] = 5.32;
    for (double x : in) e.add_frame(x);
    // The target waits for the run to close.
    EXPECT_TRUE(e.output_lf0.empty());
    ASSERT_EQ(e.target_lf0.size(), 1u);
    EXPECT_DOUBLE_EQ(e.target_lf0[0], 4.951743776268064);
    e.finish_utterance();
    ASSERT_EQ(e.output_size(), 10u);
    EXPECT_DOUBLE_EQ(e.output_value(0), 4.951743776268064);
    for (std::size_t i = 1; i < 10; ++i) EXPECT_EQ(e.output_value(i), in[i]) << i;

    // A target without a first label spans its last label alone.
    e.reset(&labels);
    t.first_label = nullptr;
    t.last_label = nth(labels, 1);
    e.add_target(t);
    for (double x : in) e.add_frame(x);
    ASSERT_EQ(e.target_lf0.size(), 6u);
    EXPECT_DOUBLE_EQ(e.target_lf0[5], 4.951743776268064);
}

TEST(PitchContourEditor, TargetsOnAVowelRampFromThePreviousTarget) {
    utterance utt;
    relation& seg = utt.add_relation("Segment");
    item& consonant = seg.append();
    consonant.set("ph_vc", value(std::string("-")));
    item& vowel = seg.append();
    vowel.set("ph_vc", value(std::string("+")));
    synthesis_input labels = labels_of({40, 10});
    labels.front().item = &consonant;
    labels.back().item = &vowel;

    pitch_contour_editor e;
    e.levels = levels_for(100);
    e.enabled = true;
    e.reset(&labels);
    pitch_target first;
    first.position = 'I';
    first.value_code = 'm';
    first.first_label = first.last_label = nth(labels, 0);
    pitch_target second;
    second.position = 'm';
    second.value_code = 't';
    second.first_label = nth(labels, 0);
    second.last_label = nth(labels, 1);
    e.add_target(first);
    e.add_target(second);
    for (int i = 0; i < 50; ++i) e.add_frame(i == 20 ? lzero : 4.0 + 0.001 * i);
    e.finish_utterance();
    // The middle of the vowel (frames 40..49) is frame 44; the line from the
    // key at frame 0 to the high level there skips the unvoiced frame 20.
    const key_levels k = levels_for(100);
    ASSERT_EQ(e.target_lf0.size(), 45u);
    EXPECT_DOUBLE_EQ(e.target_lf0[44], k.high);
    EXPECT_DOUBLE_EQ(e.target_lf0[22], k.key + (k.high - k.key) / 44 * 22);
    EXPECT_EQ(e.target_lf0[20], lzero);
    EXPECT_EQ(e.output_value(20), lzero);
    ASSERT_EQ(e.output_size(), 50u);
    // Frame 30 of the straight run 21..49: generated - stylized is 0.
    EXPECT_NEAR(e.output_value(30), e.target_lf0[30], 1e-9);
    EXPECT_EQ(e.output_value(47), 4.0 + 0.001 * 47);
}

}  // namespace
}  // namespace Orvanel
