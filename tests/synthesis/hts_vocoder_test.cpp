// The vocoder against its defining equations, and the frame queue in front of it.
#include "synthesis/hts/hts_error.hpp"
#include "synthesis/hts/hts_vocoder.hpp"
#include "synthesis/hts/vocoder_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Orvanel {
namespace {

struct recording_sink : hts_sample_sink {
    std::vector<std::int16_t> samples;
    void on_output_sample(std::int16_t s) override { samples.push_back(s); }
};

// The noise generator by its definition: a 32-bit linear congruential
// generator and the polar method.
std::vector<double> reference_gaussians(std::size_t n) {
    std::vector<double> out;
    std::uint32_t next = 1;
    auto uniform = [&] {
        next = next * 1103515245u + 12345u;
        return double((next >> 16) & 0x7fff) / 32767.0 * 2.0 - 1.0;
    };
    while (out.size() < n) {
        double u1, u2, s;
        do {
            u1 = uniform();
            u2 = uniform();
            s = u1 * u1 + u2 * u2;
        } while (s > 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        out.push_back(u1 * f);
        out.push_back(u2 * f);
    }
    out.resize(n);
    return out;
}

TEST(HtsVocoder, PitchPeriods) {
    struct row {
        double lf0, period;
    };
    const std::vector<row> rows = {
        {HTS_LZERO, 0}, {std::log(10.0), 800}, {std::log(20.0), 800}, {std::log(30000.0), 0.8},
        {std::log(100.0), 160},
    };
    for (const auto& r : rows) EXPECT_NEAR(vocoder_pitch_period(r.lf0, 16000), r.period, 1e-9) << r.lf0;
}

TEST(HtsVocoder, GaussianNoiseFollowsItsGenerator) {
    hts_vocoder v;
    vocoder_initialize(&v, 1, 16000, 80);
    const auto expected = reference_gaussians(9);
    for (double x : expected) EXPECT_DOUBLE_EQ(vocoder_gaussian(&v), x);
}

std::vector<std::int16_t> vocode(hts_vocoder& v, const std::vector<double>& lf0s, std::size_t m, double volume,
                                 const bandpass_filter_bank& bpf = {}, std::vector<double> bands = {}) {
    recording_sink sink;
    HTS_SampleOutput out{&sink};
    for (double lf0 : lf0s) {
        std::vector<double> mc(m + 1, 0.0);
        vocoder_synthesize_frame(&v, m, lf0, mc.data(), bands.empty() ? nullptr : bands.data(), bands.size(), bpf,
                                 0.42, 0.0, volume, out);
    }
    return sink.samples;
}

TEST(HtsVocoder, PulsesAtThePitchPeriodAndNoiseWhenUnvoiced) {
    hts_vocoder v;
    vocoder_initialize(&v, 2, 16000, 80);
    // 100 Hz: a period of 160 samples, pulses of sqrt(160) through a flat filter.
    const auto samples = vocode(v, {std::log(100.0), std::log(100.0), HTS_LZERO, std::log(100.0)}, 2, 1.0);
    ASSERT_EQ(samples.size(), 320u);
    std::vector<std::size_t> pulses;
    for (std::size_t i = 0; i < 160; ++i)
        if (samples[i] != 0) pulses.push_back(i);
    EXPECT_EQ(pulses, (std::vector<std::size_t>{0, 159}));  // the counter starts at the period
    EXPECT_EQ(samples[0], 12);
    // The unvoiced frame is the raw noise (no band filters), truncated.
    const auto noise = reference_gaussians(80);
    for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(samples[160 + i], std::int16_t(noise[i])) << i;
    // A voiced frame after an unvoiced one starts with a pulse.
    EXPECT_EQ(samples[240], 12);
}

TEST(HtsVocoder, SamplesAreClippedAndTruncated) {
    struct row {
        double value;
        std::int16_t sample;
    };
    for (const row& r : std::vector<row>{{40000, 32767}, {-40000, -32768}, {1.9, 1}, {-1.9, -1}, {32767.5, 32767}}) {
        hts_vocoder v;
        vocoder_initialize(&v, 1, 16000, 80);
        const auto samples = vocode(v, {std::log(100.0)}, 1, r.value / std::sqrt(160.0));
        EXPECT_EQ(samples[0], r.sample) << r.value;
    }
}

TEST(HtsVocoder, MixedExcitationInAnUnvoicedFrameIsRawNoise) {
    bandpass_filter_bank bpf{2, 3, {{0.5, 0.2, 0.1}, {0.1, 0.2, 0.3}}};
    hts_vocoder v;
    vocoder_initialize(&v, 1, 16000, 80);
    const auto samples = vocode(v, {HTS_LZERO}, 1, 1000.0, bpf, {0.5, 0.5});
    const auto noise = reference_gaussians(80);
    for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(samples[i], std::int16_t(1000.0 * noise[i])) << i;

    // Voiced: the pulse meets the newest tap (N - 1) of the pulse filter
    // (1 - s) * sum of bpf taps, plus the noise filter over the noise ring.
    hts_vocoder w;
    vocoder_initialize(&w, 1, 16000, 80);
    recording_sink sink;
    std::vector<double> mc(2, 0.0), bands{1.0, 0.0};  // band 0 all noise, band 1 all pulse
    vocoder_synthesize_frame(&w, 1, std::log(100.0), mc.data(), bands.data(), 2, bpf, 0.0, 0.0, 1000.0,
                             HTS_SampleOutput{&sink});
    const auto n = reference_gaussians(3);
    // Sample 0: rings hold [pulse sqrt(160) at position 0], read from position 1:
    // taps 0, 1 meet zeros, tap 2 meets the newest values.
    const double pulse_tap = 0.3, noise_tap = 0.1;
    EXPECT_EQ(sink.samples[0], std::int16_t(1000.0 * (std::sqrt(160.0) * pulse_tap + n[0] * noise_tap)));
    EXPECT_EQ(sink.samples[1],
              std::int16_t(1000.0 * (std::sqrt(160.0) * 0.2 + n[0] * 0.2 + n[1] * noise_tap)));
}

// Over two voiced frames, while the rings wrap round many times, every
// sample is the sum over the taps j = 0 .. N - 1 of the pulse and noise
// values N - 1 - j samples back through their filters; a flat spectrum passes
// the excitation unchanged.
TEST(HtsVocoder, MixedExcitationReadsItsRingsFromOldestToNewest) {
    bandpass_filter_bank bpf{2, 3, {{0.5, 0.2, 0.1}, {0.1, 0.2, 0.3}}};
    const double pulse_filter[3] = {0.1, 0.2, 0.3}, noise_filter[3] = {0.5, 0.2, 0.1};  // levels 1 and 0
    hts_vocoder v;
    vocoder_initialize(&v, 1, 16000, 80);
    recording_sink sink;
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<double> mc(2, 0.0), bands{1.0, 0.0};
        vocoder_synthesize_frame(&v, 1, std::log(100.0), mc.data(), bands.data(), 2, bpf, 0.0, 0.0, 1000.0,
                                 HTS_SampleOutput{&sink});
    }
    ASSERT_EQ(sink.samples.size(), 160u);
    const auto noise = reference_gaussians(160);
    const double period = vocoder_pitch_period(std::log(100.0), 16000);
    std::vector<double> pulses(160, 0.0);
    double counter = period;
    for (std::size_t i = 0; i < 160; ++i)
        if ((counter += 1.0) >= period) {
            pulses[i] = std::sqrt(period);
            counter -= period;
        }
    for (std::size_t i = 0; i < 160; ++i) {
        double x = 0.0;
        for (std::size_t j = 0; j < 3; ++j) {
            const bool before = i + j < 2;  // the rings start at zero
            const std::size_t at = before ? 0 : i + j - 2;
            x += (before ? 0.0 : pulses[at]) * pulse_filter[j] + (before ? 0.0 : noise[at]) * noise_filter[j];
        }
        EXPECT_EQ(sink.samples[i], std::int16_t(1000.0 * x)) << i;
    }
}

// The two-stage MLSA filter as it is defined: each stage is the Pade
// structure over five sections, section i filtering the previous sample's
// value q[i - 1]; the first stage's sections are one-coefficient warped
// filters, the second's warped FIR filters over b[2 .. m], each with a delay
// line of its own.
struct reference_mlsa {
    explicit reference_mlsa(std::size_t order)
        : m(order), d(6, 0.0), q(6, 0.0), lines(5, std::vector<double>(order + 2, 0.0)), q2(6, 0.0) {}

    template <class section>
    static double pade(double x, std::vector<double>& values, section filter) {
        static const double r[6] = {1.0, 0.4999391, 0.1107098, 0.01369984, 0.0009564853, 0.00003041721};
        double sum = 0.0;
        for (std::size_t i = 5; i >= 1; --i) {
            values[i] = filter(i, values[i - 1]);
            x += (i % 2 == 1 ? 1.0 : -1.0) * values[i] * r[i];
            sum += values[i] * r[i];
        }
        values[0] = x;
        return sum + x;
    }

    double operator()(double x, const std::vector<double>& b, double a) {
        const double aa = 1.0 - a * a;
        x = pade(x, q, [&](std::size_t i, double in) {
            d[i] = aa * in + a * d[i];
            return d[i] * b[1];
        });
        return pade(x, q2, [&](std::size_t i, double in) {
            std::vector<double>& D = lines[i - 1];
            D[0] = in;
            D[1] = aa * D[0] + a * D[1];
            for (std::size_t k = 2; k <= m; ++k) D[k] += a * (D[k + 1] - D[k - 1]);
            double y = 0.0;
            for (std::size_t k = 2; k <= m; ++k) y += D[k] * b[k];
            for (std::size_t k = m + 1; k >= 2; --k) D[k] = D[k - 1];
            return y;
        });
    }

    std::size_t m;
    std::vector<double> d, q;
    std::vector<std::vector<double>> lines;
    std::vector<double> q2;
};

TEST(HtsVocoder, MlsaFilterFollowsItsTwoStages) {
    for (std::size_t m : {1u, 2u, 3u, 6u, 9u}) {
        std::vector<double> b(m + 1);
        for (std::size_t k = 0; k <= m; ++k) b[k] = 0.3 * std::cos(double(3 * k + 1)) / double(k + 1);
        std::vector<double> delay(5 * m + 28, 0.0);
        reference_mlsa reference(m);
        for (std::size_t n = 0; n < 300; ++n) {
            const double x = n % 37 == 0 ? 1.0 : 0.1 * std::sin(double(n));
            const double expected = reference(x, b, 0.42);
            EXPECT_NEAR(mlsa_filter(x, b.data(), m, 0.42, delay.data()), expected, 1e-12 * (1.0 + std::fabs(expected)))
                << "order " << m << ", sample " << n;
        }
    }
}

TEST(HtsVocoder, ABankWithoutFiltersSoundsTheSameWhateverItsLength) {
    // No filter arrays: voiced samples are filtered to nothing, unvoiced
    // ones are raw noise, at any length; a huge length costs no memory.
    const std::vector<double> lf0s{std::log(100.0), HTS_LZERO, std::log(120.0)};
    hts_vocoder short_bank, long_bank;
    vocoder_initialize(&short_bank, 1, 16000, 80);
    vocoder_initialize(&long_bank, 1, 16000, 80);
    const auto expected = vocode(short_bank, lf0s, 1, 1000.0, bandpass_filter_bank{0, 5, {}}, {0.5, 0.5});
    EXPECT_EQ(vocode(long_bank, lf0s, 1, 1000.0, bandpass_filter_bank{0, 4000000000u, {}}, {0.5, 0.5}), expected);
    EXPECT_LE(long_bank.pulse_ring.size(), 2u);  // one tap, kept twice
    EXPECT_EQ(std::vector<std::int16_t>(expected.begin(), expected.begin() + 80), std::vector<std::int16_t>(80, 0));
}

// Impulse response of a filter exp(sum c_k z^-k) from its defining recursion.
std::vector<double> exp_series(const std::vector<double>& c, std::size_t length) {
    std::vector<double> h(length, 0.0);
    h[0] = std::exp(c[0]);
    for (std::size_t n = 1; n < length; ++n)
        for (std::size_t k = 1; k <= n && k < c.size(); ++k) h[n] += double(k) / double(n) * c[k] * h[n - k];
    return h;
}

TEST(HtsVocoder, MlsaFilterApproximatesTheExponentialOfTheCepstrum) {
    const std::vector<double> mc{0.0, 0.3, -0.2, 0.1};
    const std::size_t m = 3;
    std::vector<double> delay(5 * m + 28, 0.0);
    const auto expected = exp_series(mc, 60);
    for (std::size_t n = 0; n < 60; ++n)
        EXPECT_NEAR(mlsa_filter(n == 0 ? 1.0 : 0.0, mc.data(), m, 0.0, delay.data()), expected[n], 2e-4) << n;

    // Warped (alpha 0.42): the gain at DC is exp(sum of mc - b[0]), b by its recursion.
    const double alpha = 0.42;
    std::vector<double> b(m + 1);
    b[m] = mc[m];
    for (std::size_t k = m; k-- > 0;) b[k] = mc[k] - alpha * b[k + 1];
    std::vector<double> converted(m + 1);
    mel_cepstrum_to_mlsa(mc.data(), converted.data(), m, alpha);
    EXPECT_EQ(converted, b);
    std::vector<double> back(m + 1);
    mlsa_to_mel_cepstrum(b.data(), back.data(), m, alpha);
    for (std::size_t k = 0; k <= m; ++k) EXPECT_NEAR(back[k], mc[k], 1e-15);
    std::fill(delay.begin(), delay.end(), 0.0);
    double dc = 0.0;
    for (std::size_t n = 0; n < 4000; ++n) dc += mlsa_filter(n == 0 ? 1.0 : 0.0, b.data(), m, alpha, delay.data());
    EXPECT_NEAR(dc, std::exp(mc[0] + mc[1] + mc[2] + mc[3] - b[0]), 1e-3);
}

TEST(HtsVocoder, EnergyAndPostfilter) {
    hts_vocoder v;
    vocoder_initialize(&v, 2, 16000, 80);
    const double gain_only[3] = {0.7, 0.0, 0.0};
    EXPECT_NEAR(mlsa_energy(&v, gain_only, 2, 0.0), std::exp(1.4), 1e-12);
    const double first_order[3] = {0.0, 0.5, 0.0};
    double expected = 0.0;
    for (double h : exp_series({0.0, 0.5}, 96)) expected += h * h;
    EXPECT_NEAR(mlsa_energy(&v, first_order, 2, 0.0), expected, 1e-12);

    const std::vector<double> original{0.2, 0.4, -0.3, 0.1};
    std::vector<double> mc = original;
    vocoder_postfilter(&v, mc.data(), 3, 0.42, 0.0);
    EXPECT_EQ(mc, original);
    vocoder_postfilter(&v, mc.data(), 3, 0.42, 0.4);
    std::vector<double> before(4), after(4);
    mel_cepstrum_to_mlsa(original.data(), before.data(), 3, 0.42);
    mel_cepstrum_to_mlsa(mc.data(), after.data(), 3, 0.42);
    EXPECT_NEAR(after[1], before[1] - 0.4 * 0.42 * before[2], 1e-12);
    EXPECT_NEAR(after[2], 1.4 * before[2], 1e-12);
    EXPECT_NEAR(after[3], 1.4 * before[3], 1e-12);
    EXPECT_NEAR(mlsa_energy(&v, after.data(), 3, 0.42), mlsa_energy(&v, before.data(), 3, 0.42), 1e-9);
}

// The cepstrum of orders 0 .. 95 that mel-cepstrum mc warps to by a, through
// the recursive frequency transform of cepstra.
std::vector<double> warped_cepstrum(const std::vector<double>& mc, double a) {
    std::vector<double> g(96, 0.0), d(96);
    for (std::size_t i = mc.size(); i-- > 0;) {
        d = g;
        g[0] = mc[i] + a * d[0];
        g[1] = (1.0 - a * a) * d[0] + a * d[1];
        for (std::size_t j = 2; j < 96; ++j) g[j] = d[j - 1] + a * (d[j] - g[j - 1]);
    }
    return g;
}

// The energy of MLSA coefficients: their mel-cepstrum warped by -alpha to a
// cepstrum of 96 coefficients, its first 96 impulse response samples squared
// and summed; for several orders, with the same vocoder (its warp is made
// again for each order).
TEST(HtsVocoder, EnergyFollowsTheWarpedImpulseResponse) {
    hts_vocoder v;
    vocoder_initialize(&v, 2, 16000, 80);
    for (std::size_t m : {2u, 5u, 3u, 24u}) {
        for (double alpha : {0.42, 0.0, -0.3}) {
            std::vector<double> b(m + 1), mc(m + 1);
            for (std::size_t k = 0; k <= m; ++k) b[k] = 0.4 * std::sin(double(2 * k + 1)) / double(k + 1);
            mlsa_to_mel_cepstrum(b.data(), mc.data(), m, alpha);
            double expected = 0.0;
            for (double h : exp_series(warped_cepstrum(mc, -alpha), 96)) expected += h * h;
            EXPECT_NEAR(mlsa_energy(&v, b.data(), m, alpha), expected, 1e-12 * expected) << m << " " << alpha;
        }
    }
}

TEST(HtsVocoder, ThePeriodMovesLinearlyBetweenVoicedFrames) {
    hts_vocoder v;
    vocoder_initialize(&v, 1, 16000, 80);
    vocode(v, {std::log(100.0)}, 1, 1.0);
    EXPECT_NEAR(v.pitch_point, 160.0, 1e-9);
    recording_sink sink;
    std::vector<double> mc(2, 0.0);
    vocoder_synthesize_frame(&v, 1, std::log(200.0), mc.data(), nullptr, 0, {}, 0.0, 0.0, 1.0, {&sink});
    EXPECT_NEAR(v.pitch_step, (80.0 - 160.0) / 80.0, 1e-12);
    EXPECT_NEAR(v.pitch_point, 80.0, 1e-9);
}

TEST(HtsVocoderDriver, BandLevels) {
    struct row {
        double db, level;
    };
    for (const row& r : std::vector<row>{{0, 1}, {5, 1}, {-10, 0.1}, {-std::numeric_limits<double>::infinity(), 0}})
        EXPECT_NEAR(vocoder_band_level(r.db), r.level, 1e-15) << r.db;
}

struct fake_editor : vocoder_pitch_editor {
    std::vector<double> received;
    std::vector<double> output;
    bool takes_part() const override { return true; }
    void add_frame(double lf0) override { received.push_back(lf0); }
    std::size_t output_size() const override { return output.size(); }
    double output_value(std::size_t frame) const override { return output[frame]; }
};

// An engine record whose window holds frames [unvoiced, voiced, voiced].
void three_frame_window(HTS_Engine& e, recording_sink& sink) {
    HTS_Engine_initialize(&e);
    e.sample_output.owner = &sink;
    e.sampling_frequency = 16000;
    e.fperiod = 80;
    e.ms.num_streams = 3;
    e.ms.stream.assign(1, std::vector<HTS_Model>(3));
    e.ms.stream[0][0].vector_length = 1;
    e.ms.stream[0][1].vector_length = 1;
    e.ms.stream[0][1].is_msd = true;
    e.ms.stream[0][2].vector_length = 1;
    e.pss.nstream = 3;
    e.pss.total_frame = 3;
    e.pss.pstream.resize(3);
    auto& spectrum = e.pss.pstream[0];
    spectrum.vector_length = 1;
    spectrum.length = 3;
    spectrum.par = {0.0, 0.0, 0.0};
    auto& lf0 = e.pss.pstream[1];
    lf0.vector_length = 1;
    lf0.length = 2;
    lf0.par = {std::log(100.0), std::log(200.0)};
    lf0.msd_flag = {false, true, true};
    auto& bands = e.pss.pstream[2];
    bands.vector_length = 1;
    bands.length = 3;
    bands.par = {0.0, -10.0, -10.0};
}

TEST(HtsVocoderDriver, VoicedFramesWaitForTheEditor) {
    HTS_Engine e;
    recording_sink sink;
    three_frame_window(e, sink);
    fake_editor editor;
    vocoder_driver driver;
    driver.start(&e, &editor, 0.5);
    driver.queue_vocoder_frames(0, 3);
    EXPECT_EQ(editor.received, (std::vector<double>{HTS_LZERO, std::log(100.0), std::log(200.0)}));
    EXPECT_EQ(sink.samples.size(), 80u);  // the unvoiced frame went at once
    EXPECT_EQ(driver.frames.size(), 2u);
    EXPECT_EQ(driver.frames[0].bands, (std::vector<double>{vocoder_band_level(-10.0)}));
    editor.output = {HTS_LZERO, std::log(150.0) - 0.5};
    driver.flush_vocoder_frames();
    EXPECT_EQ(sink.samples.size(), 160u);
    EXPECT_NEAR(driver.vocoder->pitch_point, 16000.0 / 150.0, 1e-9);  // the editor's value plus the offset
    EXPECT_EQ(driver.frames.size(), 1u);
    driver.clear();
    EXPECT_TRUE(driver.frames.empty());
    EXPECT_EQ(driver.vocoder, nullptr);
    EXPECT_EQ(driver.frame_counter, 0u);
}

TEST(HtsVocoderDriver, WithoutTheEditorTheOffsetAppliesAndStopHoldsTheQueue) {
    HTS_Engine e;
    recording_sink sink;
    three_frame_window(e, sink);
    vocoder_driver driver;
    driver.start(&e, nullptr, std::log(2.0));
    e.stop = true;
    driver.queue_vocoder_frames(1, 2);
    EXPECT_TRUE(sink.samples.empty());
    EXPECT_EQ(driver.frames.size(), 2u);
    EXPECT_EQ(driver.frames[0].index, 0u);
    EXPECT_EQ(driver.frames[0].lf0, std::log(100.0));  // the second frame is the first voiced one
    e.stop = false;
    driver.flush_vocoder_frames();
    EXPECT_EQ(sink.samples.size(), 160u);
    EXPECT_NEAR(driver.vocoder->pitch_point, 16000.0 / 400.0, 1e-9);
    EXPECT_THROW(driver.queue_vocoder_frames(2, 5), hts_synthesis_error);  // beyond the window
}

}  // namespace
}  // namespace Orvanel
