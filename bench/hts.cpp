// Speed of the model core's two hot loops: parameter generation over a window
// and the vocoder per frame.
#include "synthesis/hts/hts_pstream.hpp"
#include "synthesis/hts/hts_vocoder.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace Orvanel;

// A window of states of 5 frames each, 25 spectrum components, three windows.
HTS_SStreamSet window_of(std::size_t states) {
    // Each state carries 25 static components.
    const std::size_t vl = 25;
    HTS_SStreamSet sss;
    sss.nstream = 1;
    sss.nstate = 5;
    sss.total_state = states;
    // Every state lasts 5 frames, so 20 states give 100 frames.
    sss.duration.assign(states, 5);
    sss.total_frame = 5 * states;
    HTS_SStream s;
    s.vector_length = vl;
    s.win_size = 3;
    // The three windows are the static value, the first difference (-0.5, 0, 0.5) and the second
    // difference (1, -2, 1), each reaching at most one frame to either side.
    s.win_l_width = {0, -1, -1};
    s.win_r_width = {0, 1, 1};
    s.win_coefficient = {{1.0}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}};
    s.win_max_width = 1;
    for (std::size_t i = 0; i < states; ++i) {
        // Means and variances hold 3 × 25 = 75 values per state, one block per window; the means
        // vary with the state as sin(i), the variances from 0.1 to 0.16.
        s.mean.emplace_back(3 * vl, std::sin(double(i)));
        s.vari.emplace_back(3 * vl, 0.1 + 0.01 * double(i % 7));
    }
    s.gv_mean.assign(vl, 0.5);
    s.gv_vari.assign(vl, 1.0);
    // Global variance is switched on for every state.
    s.gv_switch.assign(states, true);
    sss.sstream.push_back(std::move(s));
    return sss;
}

void BM_ParameterGeneration(benchmark::State& state) {
    const HTS_SStreamSet sss = window_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        HTS_PStreamSet pss;
        // The structure is rebuilt each iteration; the two one-element lists match the single
        // stream.
        HTS_PstreamSet_create(&pss, sss, {0.5}, {1.0});
        benchmark::DoNotOptimize(pss.pstream[0].par.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sss.total_frame));
}
// 20 and 100 states, that is 100 and 500 frames per iteration.
BENCHMARK(BM_ParameterGeneration)->Arg(20)->Arg(100);

struct null_sink : hts_sample_sink {
    // Summing the samples keeps the vocoder output from being optimised away.
    std::int64_t sum = 0;
    void on_output_sample(std::int16_t s) override { sum += s; }
};

void BM_VocoderFrame(benchmark::State& state) {
    const std::size_t m = 24;
    bandpass_filter_bank bpf{5, 31, std::vector<std::vector<double>>(5, std::vector<double>(31, 0.01))};
    std::vector<double> bands(5, 0.3);
    hts_vocoder v;
    // The 240 passed here is the per-frame sample count reported as items below.
    vocoder_initialize(&v, m, 48000, 240);
    null_sink sink;
    std::size_t frame = 0;
    for (auto _ : state) {
        std::vector<double> mc(m + 1, 0.01);
        // Seven frames in ten are voiced at log(120) to log(124), the rest take HTS_LZERO: frame
        // 13 gives log(123), frame 17 gives HTS_LZERO.
        const double lf0 = frame % 10 < 7 ? std::log(120.0 + double(frame % 5)) : HTS_LZERO;
        vocoder_synthesize_frame(&v, m, lf0, mc.data(), bands.data(), bands.size(), bpf, 0.55, 0.4, 1.0, {&sink});
        ++frame;
    }
    benchmark::DoNotOptimize(sink.sum);
    state.SetItemsProcessed(state.iterations() * 240);
}
BENCHMARK(BM_VocoderFrame);

}  // namespace
