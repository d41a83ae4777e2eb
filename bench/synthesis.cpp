// Synthesis speed and memory of the streaming synthesis instance over a
// full-size voice (see synthesis_voice.hpp): whole utterances of about 30 s
// and 120 s of audio, through the window loop, the vocoder and the sample
// output into a processor chain.
//
// Counters per utterance length:
//   audio_s            seconds of audio of one utterance
//   cpu_s_per_audio_s  process CPU seconds per second of audio
//   peak_rss_MiB       peak resident memory of the process while synthesising
//                      (the loaded voice included); equal figures for both
//                      lengths show memory flat in the length of the utterance
//   growth_MiB         that peak less the resident memory before synthesis
//
//   build/rel/bench/bench_synthesis --benchmark_repetitions=3
#include "synthesis_voice.hpp"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <string>

namespace {

using namespace Orvanel;

// The end of the chain: takes the samples in blocks and keeps their energy;
// flush takes the last, shorter block of an utterance.
struct energy_sink : output_processor {
    void process() override {
        for (double x : input_buffer) energy += x * x;
        samples += input_buffer.size();
    }
    void flush() override {
        process();
        input_buffer.clear();
    }
    std::uint64_t block_size() const override { return 256; }
    double energy = 0.0;
    std::uint64_t samples = 0;
};

double process_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// "VmRSS" or "VmHWM" of /proc/self/status in MiB, 0 when missing.
double status_mib(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0.0;
}

// Starts a new peak of the resident memory (Linux 4.0 and later).
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

bench::benchmark_installation& installation() {
    static bench::benchmark_installation instance;
    return instance;
}

void BM_SynthesizeUtterance(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto instance = installation().instance();
    synthesis_input input = bench::benchmark_input(bench::benchmark_labels(count, 1));
    energy_sink sink;
    synthesis_output out;
    out.first_processor = &sink;
    instance->labels = &input;
    instance->output = &out;

    const double resident_before = status_mib("VmRSS");
    reset_peak_resident();
    double cpu = 0.0;
    std::uint64_t samples = 0;
    for (auto _ : state) {
        const std::uint64_t before = sink.samples;
        const double start = process_cpu_seconds();
        instance->clear_synthesis_state();
        instance->synthesize_utterance();
        sink.flush();
        cpu += process_cpu_seconds() - start;
        samples += sink.samples - before;
    }
    const double peak = status_mib("VmHWM");
    const double audio = static_cast<double>(samples) / static_cast<double>(bench::voice_sampling_rate);
    const auto iterations = static_cast<double>(state.iterations());
    if (samples == 0 || !(sink.energy > 0.0)) state.SkipWithError("the utterance made no sound");
    state.counters["labels"] = static_cast<double>(count);
    state.counters["audio_s"] = audio / iterations;
    state.counters["cpu_s_per_audio_s"] = cpu / audio;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["growth_MiB"] = peak - resident_before;
}
// About 30 s and 120 s of audio.
BENCHMARK(BM_SynthesizeUtterance)->Arg(370)->Arg(1480)->Unit(benchmark::kMillisecond);

}  // namespace
