// The engine record: loading, conditions from the options, windows.
#include "synthesis/hts/hts_engine.hpp"
#include "synthesis/hts/hts_error.hpp"

#include "support/temp_folder.hpp"
#include "support/voice_data_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

namespace Orvanel {
namespace {

using test::leaf_pdf;

// Spectrum (2 values), MSD log-F0 and band streams, three states.
test::voice_data three_stream_voice(std::optional<std::string> option, float lf0_mean = 5.0f) {
    // Durations of 2, 3 and 2 frames give each label 7 frames: two labels make 14 frames, three
    // make 21.
    test::voice_data v;
    v.sampling_frequency = 16000;
    v.frame_period = 80;
    v.num_states = 3;
    v.duration.pdfs = {{leaf_pdf({2, 3, 2}, {1, 1, 1})}};
    // Only this stream carries the option under test, so the engine's stage, gain and alpha can
    // come from nowhere else.
    test::voice_stream mcp{"MCP", 2, false, {{1.0}, {-0.5, 0.0, 0.5}}, {}, std::nullopt, option};
    mcp.model.pdfs = {{leaf_pdf({0.5f, 0.1f, 0, 0}, {1, 1, 1, 1})}};
    test::voice_stream lf0{"LF0", 1, true, {{1.0}, {-0.5, 0.0, 0.5}}, {}, std::nullopt, std::nullopt};
    // The 0.9 voiced weight exceeds the 0.5 MSD threshold, so every frame is voiced.
    lf0.model.pdfs = {{leaf_pdf({lf0_mean, 0}, {0.01f, 0.01f}, 0.9f)}};
    test::voice_stream bap{"BAP", 2, false, {{1.0}}, {}, std::nullopt, std::nullopt};
    bap.model.pdfs = {{leaf_pdf({-10, -20}, {1, 1})}};
    v.streams = {mcp, lf0, bap};
    return v;
}

struct sink : hts_sample_sink {
    void on_output_sample(std::int16_t) override {}
};

TEST(HtsEngine, LoadTakesConditionsFromTheFirstStreamsOption) {
    struct row {
        std::optional<std::string> option;
        std::size_t stage;
        bool log_gain;
        double alpha;
    };
    // A missing option, or LN_GAIN=0 with a negative GAMMA, must leave stage 0, no log gain and
    // alpha 0.
    const std::vector<row> rows = {
        {"GAMMA=2,LN_GAIN=1,ALPHA=1.42,ALPHA=0.1", 2, true, 0.42},
        {"ALPHA=0.42", 0, false, 0.42},
        {"ALPHA=1", 0, false, 1.0},
        {"LN_GAIN=0 GAMMA=-3", 0, false, 0.0},
        {std::nullopt, 0, false, 0.0},
    };
    for (const auto& r : rows) {
        HTS_Engine e;
        HTS_Engine_initialize(&e);
        ASSERT_TRUE(HTS_Engine_load_from_data(&e, test::write_voice_data(three_stream_voice(r.option))));
        EXPECT_EQ(e.stage, r.stage);
        EXPECT_EQ(e.use_log_gain, r.log_gain);
        EXPECT_NEAR(e.alpha, r.alpha, 1e-12);
        // These come from the header and the defaults, not from the option, so every row expects
        // the same values: one 0.5 MSD threshold and one 1.0 GV weight per stream.
        EXPECT_EQ(e.sampling_frequency, 16000u);
        EXPECT_EQ(e.fperiod, 80u);
        EXPECT_EQ(e.msd_threshold, (std::vector<double>{0.5, 0.5, 0.5}));
        EXPECT_EQ(e.gv_weight, (std::vector<double>{1.0, 1.0, 1.0}));
        EXPECT_EQ(e.duration_iw, (std::vector<double>{1.0}));
        EXPECT_EQ(e.parameter_iw, (std::vector<std::vector<double>>{{1.0, 1.0, 1.0}}));
    }
}

TEST(HtsEngine, AFailedLoadLeavesAClearedRecordAndKeepsTheOwner) {
    sink owner;
    HTS_Engine e;
    HTS_Engine_initialize(&e);
    // Set before the loads to show that neither the good load nor the failed one replaces it.
    e.sample_output.owner = &owner;
    ASSERT_TRUE(HTS_Engine_load_from_data(&e, test::write_voice_data(three_stream_voice("ALPHA=0.42"))));
    e.beta = 0.4;
    // A fatal report while loading (a first pdf count of 0) is a failed load.
    test::voice_data bad = three_stream_voice("ALPHA=0.42");
    bad.streams[2].model.pdfs = {{}};
    testing::internal::CaptureStderr();
    // The fatal report is caught inside the load and shows up as false plus the written error, not
    // as an exception.
    EXPECT_FALSE(HTS_Engine_load_from_data(&e, test::write_voice_data(bad)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nError: HTS_Model_load_pdf: # of pdfs at 2-th state should be positive.\n");
    // The failure clears the whole record, including the hand-set beta, but keeps the owner.
    EXPECT_EQ(e.ms.num_streams, 0u);
    EXPECT_EQ(e.alpha, 0.0);
    EXPECT_EQ(e.beta, 0.0);
    EXPECT_TRUE(e.msd_threshold.empty());
    EXPECT_EQ(e.sample_output.owner, &owner);

    test::temp_folder t;
    t.write("voice.data", test::write_voice_data(three_stream_voice(std::nullopt)));
    EXPECT_TRUE(HTS_Engine_load(&e, {t / "voice.data"}));
    testing::internal::CaptureStderr();
    // The missing file must clear the record that the previous call loaded, which shows as its
    // sampling frequency falling to 0.
    EXPECT_FALSE(HTS_Engine_load(&e, {t / "missing.data"}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.sampling_frequency, 0u);
}

TEST(HtsEngine, WindowsRunThroughLabelsStatesAndStreams) {
    HTS_Engine e;
    HTS_Engine_initialize(&e);
    // A mean of 9.9 sits just under ln 20000, so a pitch shift can cross the clamp.
    ASSERT_TRUE(HTS_Engine_load_from_data(&e, test::write_voice_data(three_stream_voice(std::nullopt, 9.9f))));
    e.stop = true;
    HTS_Engine_refresh(&e);  // nothing to free: only the stop flag changes
    EXPECT_FALSE(e.stop);
    EXPECT_EQ(e.ms.num_streams, 3u);

    // No labels: no state sequence, the record refreshed.
    e.stop = true;
    // Generation without labels fails but still refreshes the record, which clears the stop flag.
    EXPECT_FALSE(HTS_Engine_generate_state_sequence(&e));
    EXPECT_FALSE(e.stop);
    EXPECT_EQ(e.sss.total_state, 0u);

    for (double half_tones : {0.0, 2.0}) {
        HTS_Engine_refresh(&e);
        e.committed_before = 3;
        e.additional_half_tone = half_tones;
        // The labels carry no times, so lengths come from the duration model: 7 frames each, 14 in
        // all.
        HTS_Label_load_from_fp(&e.label, e.sampling_frequency, e.fperiod, std::vector<std::string>{"a", "b"});
        ASSERT_TRUE(HTS_Engine_generate_state_sequence(&e));
        EXPECT_EQ(e.label.committed_before, 3u);
        EXPECT_EQ(e.sss.total_frame, 14u);
        // Stream 1 is log F0. Two half tones add 2 × ln 2 / 12 ≈ 0.1155, which gives about
        // 10.0155; that is above ln 20000 ≈ 9.90349, so the clamp returns that bound.
        const double lf0 = e.sss.sstream[1].mean[0][0];
        if (half_tones == 0.0) EXPECT_FLOAT_EQ(static_cast<float>(lf0), 9.9f);
        else EXPECT_EQ(lf0, 9.903487552536127);  // 9.9 + 2 half tones, clamped to ln 20000
        ASSERT_TRUE(HTS_PstreamSet_create(&e.pss, e.sss, e.msd_threshold, e.gv_weight));
        EXPECT_EQ(HTS_PStreamSet_get_total_frame(e.pss), 14u);
        EXPECT_EQ(HTS_PStreamSet_get_length(e.pss, 1), 14u);
        // Every frame uses the same leaf, so the static means pass through unchanged: 0.5 for the
        // first spectrum value, and -20 for the second band value in the last frame, 13.
        EXPECT_NEAR(HTS_PStreamSet_get_parameter_vector(e.pss, 0, 5)[0], 0.5, 1e-9);
        EXPECT_NEAR(HTS_PStreamSet_get_parameter_vector(e.pss, 2, 13)[1], -20, 1e-9);
    }
    // Refresh drops the labels, their committed count and the parameter streams; only clear
    // releases the models.
    HTS_Engine_refresh(&e);
    EXPECT_EQ(HTS_Label_get_size(e.label), 0u);
    EXPECT_EQ(e.label.committed_before, 0u);
    EXPECT_TRUE(e.pss.pstream.empty());
    HTS_Engine_clear(&e);
    EXPECT_EQ(e.ms.num_streams, 0u);
}

}  // namespace
}  // namespace Orvanel

#include "synthesis/hts/vocoder_driver.hpp"

namespace Orvanel {
namespace {

struct counting_sink : hts_sample_sink {
    std::size_t count = 0;
    std::int16_t largest = 0;
    void on_output_sample(std::int16_t s) override {
        ++count;
        // Keeps the largest magnitude so the test can tell sound from silence.
        largest = std::max<std::int16_t>(largest, static_cast<std::int16_t>(std::abs(s)));
    }
};

TEST(HtsEngine, AWindowFromVoiceFileToSamples) {
    // A mean of ln 120 makes every frame voiced at 120 Hz; the spectrum stream also gains a GV
    // model.
    test::voice_data v = three_stream_voice("ALPHA=0.42", std::log(120.0f));
    v.streams[0].gv = test::voice_model{"", {{leaf_pdf({0.01f, 0.01f}, {1, 1})}}};
    counting_sink sink;
    HTS_Engine e;
    HTS_Engine_initialize(&e);
    e.sample_output.owner = &sink;
    ASSERT_TRUE(HTS_Engine_load_from_data(&e, test::write_voice_data(v)));
    e.beta = 0.4;
    e.bpf = bandpass_filter_bank{2, 3, {{0.25, 0.5, 0.25}, {-0.25, 0.5, -0.25}}};
    vocoder_driver driver;
    driver.start(&e, nullptr, 0.0);
    HTS_Engine_refresh(&e);
    HTS_Label_load_from_fp(&e.label, e.sampling_frequency, e.fperiod, std::vector<std::string>{"a", "b", "c"});
    ASSERT_TRUE(HTS_Engine_generate_state_sequence(&e));
    ASSERT_TRUE(HTS_PstreamSet_create(&e.pss, e.sss, e.msd_threshold, e.gv_weight));
    driver.queue_vocoder_frames(0, e.pss.total_frame);
    // Each frame yields fperiod samples: 3 labels × 7 frames × 80 = 1680 samples.
    EXPECT_EQ(sink.count, e.pss.total_frame * e.fperiod);
    EXPECT_GT(sink.largest, 0);
}

}  // namespace
}  // namespace Orvanel
