// Parameter generation against the normal equations solved densely.
#include "synthesis/hts/hts_error.hpp"
#include "synthesis/hts/hts_pstream.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace Orvanel {
namespace {

const std::vector<double> static_window{1.0};
const std::vector<double> delta_window{-0.5, 0.0, 0.5};
const std::vector<double> accel_window{1.0, -2.0, 1.0};

// A one-stream state sequence, vector length 1 unless means say otherwise;
// means and variances per state, window by window.
HTS_SStreamSet sequence(std::vector<std::size_t> durations, std::vector<std::vector<double>> means,
                        std::vector<std::vector<double>> varis, std::vector<std::vector<double>> windows,
                        std::size_t vector_length = 1) {
    HTS_SStreamSet sss;
    sss.nstream = 1;
    sss.nstate = 1;
    sss.duration = durations;
    sss.total_state = durations.size();
    sss.total_frame = std::accumulate(durations.begin(), durations.end(), std::size_t{0});
    HTS_SStream s;
    s.vector_length = vector_length;
    s.mean = means;
    s.vari = varis;
    s.win_size = windows.size();
    for (const auto& w : windows) {
        const auto n = static_cast<std::int32_t>(w.size());
        s.win_l_width.push_back(-(n / 2));
        s.win_r_width.push_back(n % 2 == 0 ? n / 2 - 1 : n / 2);
        s.win_coefficient.push_back(w);
        s.win_max_width = std::max<std::size_t>(s.win_max_width, static_cast<std::size_t>(n / 2));
    }
    sss.sstream.push_back(s);
    return sss;
}

// Solves (W' U W) c = W' U mu for one component, with the dynamic rows of
// frames whose window reaches outside the trajectory left out.
std::vector<double> dense_solution(const HTS_SStreamSet& sss, std::size_t m = 0) {
    const HTS_SStream& s = sss.sstream[0];
    const std::size_t T = sss.total_frame;
    std::vector<std::vector<double>> A(T, std::vector<double>(T + 1, 0.0));
    std::size_t t = 0;
    for (std::size_t state = 0; state < sss.total_state; ++state)
        for (std::size_t j = 0; j < sss.duration[state]; ++j, ++t)
            for (std::size_t k = 0; k < s.win_size; ++k) {
                const int l = s.win_l_width[k], r = s.win_r_width[k];
                if (k > 0 && (int(t) + l < 0 || int(t) + r >= int(T))) continue;
                const double precision = 1.0 / s.vari[state][k * s.vector_length + m];
                const double mu = s.mean[state][k * s.vector_length + m];
                std::vector<double> row(T, 0.0);
                for (int shift = l; shift <= r; ++shift)
                    if (int(t) + shift >= 0 && int(t) + shift < int(T))
                        row[std::size_t(int(t) + shift)] = s.win_coefficient[k][std::size_t(shift - l)];
                for (std::size_t a = 0; a < T; ++a) {
                    for (std::size_t b = 0; b < T; ++b) A[a][b] += precision * row[a] * row[b];
                    A[a][T] += precision * row[a] * mu;
                }
            }
    for (std::size_t i = 0; i < T; ++i)  // Gauss-Jordan; the matrix is positive definite
        for (std::size_t r = 0; r < T; ++r) {
            if (r == i) continue;
            const double f = A[r][i] / A[i][i];
            for (std::size_t c = i; c <= T; ++c) A[r][c] -= f * A[i][c];
        }
    std::vector<double> c(T);
    for (std::size_t i = 0; i < T; ++i) c[i] = A[i][T] / A[i][i];
    return c;
}

std::vector<double> generated(const HTS_PStreamSet& pss, std::size_t m = 0) {
    std::vector<double> out;
    for (std::size_t row = 0; row < HTS_PStreamSet_get_length(pss, 0); ++row)
        out.push_back(HTS_PStreamSet_get_parameter_vector(pss, 0, row)[m]);
    return out;
}

TEST(HtsParameterGeneration, MaximumLikelihoodTrajectoryMatchesTheNormalEquations) {
    struct row {
        std::vector<std::size_t> durations;
        std::vector<std::vector<double>> means, varis;
        std::vector<std::vector<double>> windows;
    };
    const std::vector<row> rows = {
        {{2, 3}, {{1, 0, 0}, {4, 0, 0}}, {{1, 0.5, 0.3}, {2, 0.25, 0.7}}, {static_window, delta_window, accel_window}},
        {{1, 1, 4}, {{0, 1}, {3, -1}, {-2, 0.5}}, {{0.5, 0.1}, {1, 0.2}, {0.3, 0.05}}, {static_window, delta_window}},
        {{3}, {{2}}, {{1}}, {static_window}},
        {{2, 2}, {{1, 0.2}, {5, 0.1}}, {{1, 0.5}, {1, 0.5}}, {static_window, {-1.0, 1.0}}},  // an even window
    };
    for (const auto& r : rows) {
        const HTS_SStreamSet sss = sequence(r.durations, r.means, r.varis, r.windows);
        HTS_PStreamSet pss;
        ASSERT_TRUE(HTS_PstreamSet_create(&pss, sss, {0.5}, {1.0}));
        const auto expected = dense_solution(sss);
        const auto got = generated(pss);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t t = 0; t < got.size(); ++t) EXPECT_NEAR(got[t], expected[t], 1e-9) << "frame " << t;
    }
}

TEST(HtsParameterGeneration, InverseVariances) {
    struct row {
        double x, inverse;
    };
    for (const row& r : std::vector<row>{{1e-20, 1e38}, {0, 1e38}, {-1e-20, -1e38}, {1e19, 0}, {-2e19, 0}, {4, 0.25}})
        EXPECT_EQ(HTS_finv(r.x), r.inverse) << r.x;
}

TEST(HtsParameterGeneration, MsdStreamsGenerateTheirVoicedFrames) {
    HTS_SStreamSet sss = sequence({3, 2, 2}, {{5, 0}, {6, 0}, {7, 0}}, {{1, 0.5}, {1, 0.5}, {1, 0.5}},
                                  {static_window, delta_window});
    sss.sstream[0].msd = {0.9, 0.5, 0.8};  // equal to the threshold: unvoiced
    HTS_PStreamSet pss;
    ASSERT_TRUE(HTS_PstreamSet_create(&pss, sss, {0.5}, {1.0}));
    const HTS_PStream& p = pss.pstream[0];
    EXPECT_EQ(p.length, 5u);
    EXPECT_EQ(p.msd_flag, (std::vector<bool>{true, true, true, false, false, true, true}));
    EXPECT_TRUE(HTS_PStreamSet_is_msd(pss, 0));
    EXPECT_FALSE(HTS_PStreamSet_get_msd_flag(pss, 0, 3));
    // Delta inverse variances, row by row: frame 0 reaches before the window,
    // frame 1 copies frame 0's (same state), frame 2 reaches the unvoiced frame
    // 3, frame 5 reaches frame 4, frame 6 the end.
    std::vector<double> delta;
    for (std::size_t u = 0; u < p.length; ++u) delta.push_back(p.ivar[u * 2 + 1]);
    EXPECT_EQ(delta, (std::vector<double>(5, 0.0)));
    EXPECT_EQ(generated(pss), (std::vector<double>{5, 5, 5, 7, 7}));

    // All states at or below the threshold: nothing to generate.
    sss.sstream[0].msd = {0.1, 0.5, 0.2};
    HTS_PStreamSet none;
    ASSERT_TRUE(HTS_PstreamSet_create(&none, sss, {0.5}, {1.0}));
    EXPECT_EQ(HTS_PStreamSet_get_length(none, 0), 0u);
    EXPECT_EQ(HTS_PStreamSet_get_parameter_vector(none, 0, 0), nullptr);
}

TEST(HtsParameterGeneration, MsdInteriorFramesUseTheirStatesDeltaVariance) {
    HTS_SStreamSet sss = sequence({4}, {{5, 0}}, {{1, 0.5}}, {static_window, delta_window});
    sss.sstream[0].msd = {1.0};
    HTS_PStreamSet pss;
    ASSERT_TRUE(HTS_PstreamSet_create(&pss, sss, {0.5}, {1.0}));
    std::vector<double> delta;
    for (std::size_t u = 0; u < 4; ++u) delta.push_back(pss.pstream[0].ivar[u * 2 + 1]);
    // Frame 1 is inside but copies frame 0's 0; so does frame 2; frame 3 is at the end.
    EXPECT_EQ(delta, (std::vector<double>{0, 0, 0, 0}));
}

TEST(HtsParameterGeneration, FixedLeadingFrames) {
    const double fixed_values[3] = {10, 11, 12};
    const double* fixed[3] = {&fixed_values[0], &fixed_values[1], &fixed_values[2]};
    HTS_SStreamSet sss = sequence({2, 3}, {{1, 0}, {2, 0}}, {{1, 1}, {1, 1}}, {static_window, delta_window});
    sss.sstream[0].fixed_count = 3;
    sss.sstream[0].fixed_frames = fixed;
    HTS_PStreamSet pss;
    ASSERT_TRUE(HTS_PstreamSet_create(&pss, sss, {0.5}, {1.0}));
    const HTS_PStream& p = pss.pstream[0];
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(p.mean[t * 2], fixed_values[t]);
        EXPECT_EQ(p.ivar[t * 2 + 1], 0.0);
    }
    EXPECT_EQ(p.mean[3 * 2], 2.0);
    EXPECT_EQ(p.ivar[3 * 2 + 1], 1.0);  // frame 3 is inside the window

    // An MSD stream fixes its first F - 1 voiced frames, with inverse variance 1.
    HTS_SStreamSet msd = sss;
    msd.sstream[0].msd = {1.0, 1.0};
    HTS_PStreamSet m;
    ASSERT_TRUE(HTS_PstreamSet_create(&m, msd, {0.5}, {1.0}));
    EXPECT_EQ(m.pstream[0].mean[0], 10.0);
    EXPECT_EQ(m.pstream[0].mean[2], 11.0);
    EXPECT_EQ(m.pstream[0].ivar[2], 1.0);
    EXPECT_EQ(m.pstream[0].mean[4], 2.0);  // frame 2 belongs to the second state
}

TEST(HtsParameterGeneration, VectorRemapOfTheFirstStream) {
    std::vector<double> means(10), varis(10, 1.0);
    std::iota(means.begin(), means.end(), 0.0);
    HTS_SStreamSet sss = sequence({1}, {means}, {varis}, {static_window}, 10);
    sss.sstream[0].remap_row = 3;
    sss.sstream[0].remap_vector = 1;
    sss.sstream[0].remap_vector_start = 1;
    HTS_PStreamSet pss;
    ASSERT_TRUE(HTS_PstreamSet_create(&pss, sss, {0.5}, {1.0}));
    const double* par = HTS_PStreamSet_get_parameter_vector(pss, 0, 0);
    const auto& R = HTS_remap_row(3);
    EXPECT_EQ(par[0], 0.0);
    for (std::size_t l = 1; l <= 8; ++l) EXPECT_EQ(par[l], 1.0 + R[l - 1]) << l;
    EXPECT_EQ(par[9], 9.0);  // its block of eight is incomplete
}

// A stream generates each of its components as it would alone: every
// component's trajectory, with GV, equals that of a stream of that component
// only, whichever blocks of components the stream is generated in (eleven
// components are a block of eight, one of two and one of one; fifteen take
// every block size; forty-five are those of the benchmark voice's spectrum).
// Component 3 has a negative GV mean, so GV cannot scale it and it keeps its
// maximum-likelihood values while the others are scaled.
TEST(HtsParameterGeneration, EveryComponentIsGeneratedOnItsOwn) {
    for (const std::size_t vl : {11u, 15u, 45u}) {
        const std::vector<std::size_t> durations{2, 3, 4};
        auto statistics = [&](std::size_t state, std::size_t l) {
            const double x = static_cast<double>(state * vl + l);
            return std::vector<double>{std::sin(x), 0.1 * std::cos(x), 0.0, 0.5 + 0.05 * double(l), 0.2, 0.3};
        };
        std::vector<std::vector<double>> means(3, std::vector<double>(3 * vl)), varis = means;
        for (std::size_t s = 0; s < 3; ++s)
            for (std::size_t l = 0; l < vl; ++l)
                for (std::size_t k = 0; k < 3; ++k) {
                    means[s][k * vl + l] = statistics(s, l)[k];
                    varis[s][k * vl + l] = statistics(s, l)[3 + k];
                }
        auto gv_mean = [](std::size_t l) { return l == 3 ? -1.0 : 0.4 + 0.1 * double(l); };
        HTS_SStreamSet all = sequence(durations, means, varis, {static_window, delta_window, accel_window}, vl);
        all.sstream[0].gv_switch.assign(3, true);
        for (std::size_t l = 0; l < vl; ++l) {
            all.sstream[0].gv_mean.push_back(gv_mean(l));
            all.sstream[0].gv_vari.push_back(1.0);
        }
        HTS_PStreamSet together;
        ASSERT_TRUE(HTS_PstreamSet_create(&together, all, {0.5}, {1.0}));
        for (std::size_t l = 0; l < vl; ++l) {
            std::vector<std::vector<double>> m, v;
            for (std::size_t s = 0; s < 3; ++s) {
                const auto st = statistics(s, l);
                m.push_back({st[0], st[1], st[2]});
                v.push_back({st[3], st[4], st[5]});
            }
            HTS_SStreamSet one = sequence(durations, m, v, {static_window, delta_window, accel_window});
            one.sstream[0].gv_switch.assign(3, true);
            one.sstream[0].gv_mean = {gv_mean(l)};
            one.sstream[0].gv_vari = {1.0};
            HTS_PStreamSet alone;
            ASSERT_TRUE(HTS_PstreamSet_create(&alone, one, {0.5}, {1.0}));
            EXPECT_EQ(generated(together, l), generated(alone)) << "component " << l << " of " << vl;
            if (l == 3) {
                HTS_SStreamSet plain = one;
                plain.sstream[0].gv_switch.clear();
                HTS_PStreamSet ml;
                ASSERT_TRUE(HTS_PstreamSet_create(&ml, plain, {0.5}, {1.0}));
                EXPECT_EQ(generated(alone), generated(ml));
            }
        }
    }
}

double variance_of(const std::vector<double>& v) {
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    double s = 0;
    for (double x : v) s += (x - mean) * (x - mean);
    return s / double(v.size());
}

TEST(HtsParameterGeneration, GlobalVarianceWidensAFlatTrajectory) {
    HTS_SStreamSet sss = sequence({3, 3, 3}, {{0, 0}, {1, 0}, {0, 0}}, {{1, 0.01}, {1, 0.01}, {1, 0.01}},
                                  {static_window, delta_window});
    HTS_PStreamSet ml;
    ASSERT_TRUE(HTS_PstreamSet_create(&ml, sss, {0.5}, {1.0}));
    const auto plain = generated(ml);

    sss.sstream[0].gv_mean = {2.0};
    sss.sstream[0].gv_vari = {1.0};
    sss.sstream[0].gv_switch = {false, false, false};
    HTS_PStreamSet off;
    ASSERT_TRUE(HTS_PstreamSet_create(&off, sss, {0.5}, {1.0}));
    EXPECT_EQ(generated(off), plain);

    sss.sstream[0].gv_switch = {true, true, true};
    HTS_PStreamSet on;
    ASSERT_TRUE(HTS_PstreamSet_create(&on, sss, {0.5}, {1.0}));
    EXPECT_EQ(on.pstream[0].gv_length, 9u);
    EXPECT_GT(variance_of(generated(on)), 10 * variance_of(plain));

    // A flat trajectory cannot be scaled to the GV: it keeps its values.
    HTS_SStreamSet flat = sequence({2, 2}, {{3, 0}, {3, 0}}, {{1, 0.01}, {1, 0.01}}, {static_window, delta_window});
    flat.sstream[0].gv_mean = {2.0};
    flat.sstream[0].gv_vari = {1.0};
    flat.sstream[0].gv_switch = {true, true};
    HTS_PStreamSet kept;
    ASSERT_TRUE(HTS_PstreamSet_create(&kept, flat, {0.5}, {1.0}));
    for (double x : generated(kept)) EXPECT_NEAR(x, 3.0, 1e-12);

    // A second generation over a set that is not clear is refused.
    testing::internal::CaptureStderr();
    EXPECT_THROW(HTS_PstreamSet_create(&on, sss, {0.5}, {1.0}), hts_synthesis_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nError: HTS_PstreamSet_create: HTS_PStreamSet should be clear.\n");
    HTS_PStreamSet_clear(&on);
    EXPECT_TRUE(HTS_PstreamSet_create(&on, sss, {0.5}, {1.0}));

    // A sequence whose durations do not add up to its frames is refused.
    sss.total_frame = 100;
    HTS_PStreamSet bad;
    EXPECT_FALSE(HTS_PstreamSet_create(&bad, sss, {0.5}, {1.0}));
}

}  // namespace
}  // namespace Orvanel
