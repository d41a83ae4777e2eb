// Writes the samples and label positions of a set of utterances of the
// benchmark voice, and compares two such dumps: the check that a change of
// the model core or the vocoder keeps the output of a build.
//
//   bench_synthesis_samples write <folder>
//     one "<case>.pcm" (16-bit little-endian samples) and "<case>.labels"
//     (start frame, frame count, start sample, sample count per label) per case
//   bench_synthesis_samples compare <folder a> <folder b>
//     per case the largest sample difference and whether the sample counts
//     and label positions agree; exit status 1 when a sample differs by more
//     than 1 or a count or position differs
#include "../synthesis_voice.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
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

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::int16_t> read_samples(const std::string& path) {
    const std::string bytes = read_file(path);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i])) |
                                      static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
    return samples;
}

int compare_dumps(const std::string& a, const std::string& b) {
    bool same = true;
    for (const dump_case& c : dump_cases()) {
        const auto x = read_samples(a + "/" + c.name + ".pcm");
        const auto y = read_samples(b + "/" + c.name + ".pcm");
        const bool positions = read_file(a + "/" + c.name + ".labels") == read_file(b + "/" + c.name + ".labels");
        int largest = 0;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            const int d = std::abs(int(x[i]) - int(y[i]));
            largest = std::max(largest, d);
            differing += d != 0 ? 1 : 0;
        }
        const bool ok = !x.empty() && x.size() == y.size() && positions && largest <= 1;
        same = same && ok;
        std::printf("%-18s samples %zu / %zu, largest difference %d, %zu differ, label positions %s%s\n",
                    c.name.c_str(), x.size(), y.size(), largest, differing, positions ? "equal" : "DIFFER",
                    ok ? "" : "  <-- FAILS");
    }
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "write") return write_dump(args[1]);
    if (args.size() == 3 && args[0] == "compare") return compare_dumps(args[1], args[2]);
    std::cerr << "usage: bench_synthesis_samples write <folder> | compare <folder a> <folder b>\n";
    return 2;
}
