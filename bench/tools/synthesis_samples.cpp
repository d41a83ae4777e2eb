// Writes the samples and label positions of a set of utterances of the
// benchmark voice, and compares two such dumps: the check that a change of
// the model core or the vocoder keeps the output of a build.
//
//   bench_synthesis_samples write <folder>
//     one "<case>.pcm" (16-bit little-endian samples) and "<case>.labels"
//     (start frame, frame count, start sample, sample count per label) per case
//   bench_synthesis_samples compare <folder a> <folder b>
//     per case the sample counts, how many samples differ and by how much at
//     most, and whether the label positions agree, then the totals; exit
//     status 1 when a case is missing, a single sample differs (by any
//     amount), the sample counts differ or a label position differs
#include "../synthesis_voice.hpp"
#include "sample_dump.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace Orvanel;

struct recording_sink : output_processor {
    void process() override {
        for (double x : input_buffer) samples.push_back(static_cast<std::int16_t>(x * 32768.0));
    }
    std::uint64_t block_size() const override { return 1; }
    std::vector<std::int16_t> samples;
};

struct dump_case {
    std::string name;
    std::size_t labels;
    std::uint64_t seed;
    std::string params;                                   // "voice.params"
    std::function<void(str_hts_engine_impl&)> configure;  // before synthesis
};

std::vector<dump_case> dump_cases() {
    auto none = [](str_hts_engine_impl&) {};
    return {
        {"utterance_30s", 370, 1, "", none},
        {"utterance_120s", 1480, 1, "", none},
        {"one_label", 1, 2, "", none},
        {"two_labels", 2, 3, "", none},
        {"three_labels", 3, 4, "", none},
        {"four_labels", 4, 5, "", none},
        {"whole_window", 60, 6, "", [](str_hts_engine_impl& i) { i.quality_mode = 3; }},
        {"slower_rate", 60, 7, "", [](str_hts_engine_impl& i) { i.native_rate_limit = 0.8; }},
        {"half_rate", 40, 8, "", [](str_hts_engine_impl& i) { i.native_rate_limit = 0.5; }},
        {"no_postfilter", 60, 9, "beta=0\n", none},
        {"strong_postfilter", 60, 10, "beta=0.8\nvoicing=0.3\n", none},
        {"lf0_offset", 60, 11, "", [](str_hts_engine_impl& i) { i.lf0_offset = 0.25; }},
        {"pitch_editor", 60, 12, "key=150\n", [](str_hts_engine_impl& i) { i.get_pitch_editor().enabled = true; }},
    };
}

int write_dump(const std::string& folder) {
    std::filesystem::create_directories(folder);
    bench::benchmark_installation installation;
    for (const dump_case& c : dump_cases()) {
        auto instance = installation.instance(c.params);
        c.configure(*instance);
        synthesis_input input = bench::benchmark_input(bench::benchmark_labels(c.labels, c.seed));
        recording_sink sink;
        synthesis_output out;
        out.first_processor = &sink;
        instance->labels = &input;
        instance->output = &out;
        instance->clear_synthesis_state();
        instance->synthesize_utterance();
        std::ofstream pcm(folder + "/" + c.name + ".pcm", std::ios::binary);
        for (std::int16_t s : sink.samples) {
            const auto u = static_cast<std::uint16_t>(s);
            const char bytes[2] = {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
            pcm.write(bytes, 2);
        }
        std::ofstream positions(folder + "/" + c.name + ".labels");
        for (const synthesis_label& l : input)
            positions << l.start_frame << ' ' << l.frame_count << ' ' << l.start_sample << ' ' << l.sample_count
                      << '\n';
        std::printf("%-18s %zu labels, %zu samples\n", c.name.c_str(), c.labels, sink.samples.size());
    }
    return 0;
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const dump_case& c : dump_cases()) names.push_back(c.name);
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "write") return write_dump(args[1]);
    if (args.size() == 3 && args[0] == "compare") return bench::compare_dumps(args[1], args[2], case_names(), stdout);
    std::cerr << "usage: bench_synthesis_samples write <folder> | compare <folder a> <folder b>\n";
    return 2;
}
