// A voice of a full-size statistical model for the synthesis benchmarks and
// the sample dump, made by the test fixture writers: 32 kHz, a frame period
// of 160 samples, five states per label, a spectrum stream of 45 mel-cepstral
// coefficients (orders 0 to 44) with alpha 0.42, an MSD log-F0 stream, a
// stream of five band strengths, static, delta and delta-delta windows on
// every stream, GV on the spectrum and log-F0 streams, and five band-pass
// filters of 31 taps. Every state of every stream has a decision tree of
// 48 leaves over context questions, so the labels of an utterance choose
// varied models.
//
// The utterances are quinphone labels ("ll^l-c+r=rr@position/A:stress") of
// a pseudo-random phone sequence, the same for the same seed on every run.
#pragma once

#include "languages/language_front_ends.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"
#include "support/voice_data_writer.hpp"
#include "synthesis/str_hts_engine_impl.hpp"
#include "synthesis/voice_info.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace Orvanel::bench {

constexpr std::size_t voice_sampling_rate = 32000;
constexpr std::size_t voice_frame_period = 160;
constexpr std::size_t voice_states = 5;
constexpr std::size_t voice_spectrum_length = 45;  // mel-cepstral orders 0 .. 44
constexpr std::size_t voice_bands = 5;
constexpr std::size_t voice_filter_taps = 31;
constexpr std::size_t voice_tree_leaves = 48;

// A small deterministic generator, so that every run builds the same voice.
class voice_random {
public:
    explicit voice_random(std::uint64_t seed) : state_(seed * 2862933555777941757ull + 3037000493ull) {}
    // Uniform in [0, 1).
    double uniform() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(uniform() * static_cast<double>(n)); }

private:
    std::uint64_t state_;
};

inline const std::vector<std::string>& voice_phones() {
    static const std::vector<std::string> phones = {"a", "e", "i", "o", "u",  "y",  "p",  "b",  "t",  "d",
                                                    "k", "g", "f", "v", "s",  "z",  "sh", "zh", "m",  "n",
                                                    "l", "r", "j", "h", "ts", "ch", "x",  "w",  "ng", "pau"};
    return phones;
}

inline bool voice_is_vowel(const std::string& p) {
    return p.size() == 1 && std::string("aeiouy").find(p) != std::string::npos;
}

// The questions of the trees, as the tree block writes them, and their names:
// one per phone on the left, centre and right (`phone`), and the phone
// classes on each side, the position in the word and the stress (`general`).
struct voice_question_set {
    std::string block;
    std::vector<std::string> phone;
    std::vector<std::string> general;
};

inline voice_question_set voice_questions() {
    voice_question_set set;
    auto add = [&](std::vector<std::string>& names, const std::string& name, const std::vector<std::string>& patterns) {
        set.block += "QS \"" + name + "\" {";
        for (std::size_t i = 0; i < patterns.size(); ++i) set.block += (i ? "," : " ") + ("\"" + patterns[i] + "\"");
        set.block += " }\n";
        names.push_back(name);
    };
    const std::vector<std::string> all = voice_phones();
    const std::array<std::pair<const char*, std::vector<std::string>>, 5> classes = {{
        {"Vowel", {"a", "e", "i", "o", "u", "y"}},
        {"Stop", {"p", "b", "t", "d", "k", "g"}},
        {"Fricative", {"f", "v", "s", "z", "sh", "zh", "h", "x"}},
        {"Sonorant", {"m", "n", "l", "r", "j", "w", "ng"}},
        {"Voiced", {"a", "e", "i", "o", "u", "y", "b", "d", "g", "v", "z", "zh", "m", "n", "l", "r", "j", "w"}},
    }};
    const std::array<std::pair<const char*, std::pair<const char*, const char*>>, 3> sides = {
        {{"L", {"*^", "-*"}}, {"C", {"*-", "+*"}}, {"R", {"*+", "=*"}}}};
    for (const auto& [side, around] : sides) {
        for (const std::string& p : all)
            add(set.phone, std::string(side) + "-" + p, {around.first + p + around.second});
        add(set.phone, std::string(side) + "-sil", {around.first + std::string("sil") + around.second});
        for (const auto& [name, members] : classes) {
            std::vector<std::string> patterns;
            for (const std::string& p : members) patterns.push_back(around.first + p + around.second);
            add(set.general, std::string(side) + "-" + name, patterns);
        }
    }
    add(set.general, "Pos-1", {"*@1/*"});
    add(set.general, "Pos<=2", {"*@1/*", "*@2/*"});
    add(set.general, "Stressed", {"*/A:1"});
    return set;
}

// A tree of voice_tree_leaves leaves, as the text of "{*}[state]" and its
// body; every node asks a random question, a general one more often than a
// phone one.
inline std::string voice_tree(const voice_question_set& questions, std::size_t state, voice_random& r,
                              const std::string& leaf_prefix) {
    std::string text = "{*}[" + std::to_string(state) + "]\n{\n";
    // Breadth first: node 0 is the root, internal nodes are numbered -1, -2, ...
    // A tree of L leaves has L - 1 internal nodes.
    std::vector<int> open{0};
    int next_node = -1;
    std::size_t internal = 1, leaf = 1;
    for (std::size_t at = 0; at < open.size(); ++at) {
        const int node = open[at];
        std::string children[2];
        for (std::string& child : children) {
            if (internal + 1 < voice_tree_leaves) {
                ++internal;
                child = std::to_string(next_node);
                open.push_back(next_node--);
            } else {
                child = "\"" + leaf_prefix + std::to_string(leaf++) + "\"";
            }
        }
        const auto& names = r.uniform() < 0.7 ? questions.general : questions.phone;
        text += std::to_string(node) + " \"" + names[r.below(names.size())] + "\" " + children[0] + " " + children[1] +
                "\n";
    }
    return text + "}\n";
}

// Per tree, voice_tree_leaves leaves of `values` floats from make(leaf values).
template <class make_leaf>
test::voice_model voice_stream_model(const voice_question_set& questions, std::size_t trees, voice_random& r,
                                     const std::string& prefix, make_leaf make) {
    test::voice_model m;
    m.trees = questions.block;
    for (std::size_t t = 0; t < trees; ++t) {
        m.trees += voice_tree(questions, 2 + t, r, prefix + "_s" + std::to_string(2 + t) + "_");
        m.pdfs.emplace_back();
        for (std::size_t l = 0; l < voice_tree_leaves; ++l) m.pdfs.back().push_back(make(r));
    }
    return m;
}

inline test::voice_data benchmark_voice() {
    using test::leaf_pdf;
    voice_random r(21);
    const voice_question_set questions = voice_questions();
    const std::vector<std::vector<double>> windows = {{1.0}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}};

    test::voice_data v;
    v.sampling_frequency = voice_sampling_rate;
    v.frame_period = voice_frame_period;
    v.num_states = voice_states;
    v.gv_off_context = "\"*-sil+*\",\"*-pau+*\"";
    v.duration = voice_stream_model(questions, 1, r, "dur", [](voice_random& g) {
        std::vector<float> means, variances;
        for (std::size_t s = 0; s < voice_states; ++s) {
            means.push_back(static_cast<float>(g.between(1.5, 6.0)));
            variances.push_back(static_cast<float>(g.between(0.5, 4.0)));
        }
        return leaf_pdf(means, variances);
    });

    const std::size_t n = voice_spectrum_length;
    test::voice_stream mcp{"MCP", n, false, windows, {}, std::nullopt, "ALPHA=0.42"};
    mcp.model = voice_stream_model(questions, voice_states, r, "mcp", [n](voice_random& g) {
        std::vector<float> means, variances;
        for (std::size_t w = 0; w < 3; ++w)
            for (std::size_t k = 0; k < n; ++k) {
                const double scale = 1.0 / static_cast<double>(k + 1);
                double mean = 0.0;
                if (w == 0)
                    mean = k == 0 ? g.between(5.0, 7.0) : k == 1 ? g.between(0.4, 1.4) : g.between(-0.6, 0.6) * scale;
                else
                    mean = g.between(-0.05, 0.05) * scale;
                means.push_back(static_cast<float>(mean));
                variances.push_back(static_cast<float>((w == 0 ? 0.02 : 0.005) * scale * g.between(0.5, 1.5)));
            }
        return leaf_pdf(means, variances);
    });
    test::voice_model mcp_gv;
    mcp_gv.pdfs.assign(1, {});
    {
        std::vector<float> means, variances;
        for (std::size_t k = 0; k < n; ++k) {
            const double scale = 1.0 / static_cast<double>(k + 1);
            means.push_back(static_cast<float>((k == 0 ? 0.4 : 0.05) * scale * scale));
            variances.push_back(static_cast<float>(1e-3 * scale));
        }
        mcp_gv.pdfs[0].push_back(leaf_pdf(means, variances));
    }
    mcp.gv = mcp_gv;

    test::voice_stream lf0{"LF0", 1, true, windows, {}, std::nullopt, std::nullopt};
    lf0.model = voice_stream_model(questions, voice_states, r, "lf0", [](voice_random& g) {
        const bool voiced = g.uniform() < 0.75;
        return leaf_pdf({static_cast<float>(std::log(g.between(95.0, 210.0))),
                         static_cast<float>(g.between(-0.01, 0.01)), static_cast<float>(g.between(-0.002, 0.002))},
                        {static_cast<float>(g.between(0.005, 0.02)), 5e-4f, 2e-4f},
                        static_cast<float>(voiced ? g.between(0.8, 1.0) : g.between(0.0, 0.2)));
    });
    lf0.gv = test::voice_model{"", {{leaf_pdf({0.03f}, {1e-4f})}}};

    test::voice_stream bap{"BAP", voice_bands, false, windows, {}, std::nullopt, std::nullopt};
    bap.model = voice_stream_model(questions, voice_states, r, "bap", [](voice_random& g) {
        std::vector<float> means, variances;
        for (std::size_t w = 0; w < 3; ++w)
            for (std::size_t b = 0; b < voice_bands; ++b) {
                means.push_back(
                    static_cast<float>(w == 0 ? g.between(-35.0, -1.0) - 4.0 * double(4 - b) : g.between(-0.5, 0.5)));
                variances.push_back(static_cast<float>(w == 0 ? g.between(2.0, 10.0) : 0.5));
            }
        return leaf_pdf(means, variances);
    });
    v.streams = {mcp, lf0, bap};
    return v;
}

// "bpf.txt": windowed-sinc band-pass filters for the bands 0-1, 1-2, 2-4,
// 4-8 and 8-16 kHz.
inline std::string benchmark_filters() {
    const double edges[voice_bands + 1] = {0, 1000, 2000, 4000, 8000, 16000};
    std::string text = std::to_string(voice_bands) + " " + std::to_string(voice_filter_taps) + "\n";
    const double rate = static_cast<double>(voice_sampling_rate);
    const int half = static_cast<int>(voice_filter_taps / 2);
    for (std::size_t b = 0; b < voice_bands; ++b) {
        for (int j = -half; j <= half; ++j) {
            auto lowpass = [&](double edge) {
                const double w = 2.0 * edge / rate;
                return j == 0 ? w : std::sin(std::numbers::pi * w * j) / (std::numbers::pi * j);
            };
            const double window = 0.54 + 0.46 * std::cos(std::numbers::pi * j / (half + 1));
            char number[40];
            std::snprintf(number, sizeof number, " %.17g", (lowpass(edges[b + 1]) - lowpass(edges[b])) * window);
            text += number;
        }
        text += "\n";
    }
    return text;
}

// The labels of an utterance of `count` segments: silence, words of two to
// seven phones with a pause every few words, silence.
inline std::vector<std::string> benchmark_labels(std::size_t count, std::uint64_t seed) {
    voice_random r(seed);
    const std::vector<std::string>& phones = voice_phones();
    std::vector<std::string> p{"sil"}, position{"1"}, stress{"0"};
    std::size_t in_word = 0, word_length = 0, words = 0;
    while (p.size() + 1 < count) {
        if (in_word == word_length) {
            if (++words % 6 == 0 && p.back() != "pau") {
                p.push_back("pau");
                position.push_back("1");
                stress.push_back("0");
                continue;
            }
            in_word = 0;
            word_length = 2 + r.below(6);
        }
        // Consonants and vowels alternate mostly.
        const bool vowel = voice_is_vowel(p.back()) ? r.uniform() < 0.15 : r.uniform() < 0.8;
        std::string next;
        do next = phones[vowel ? r.below(6) : 6 + r.below(phones.size() - 7)];
        while (next == p.back());
        p.push_back(next);
        position.push_back(std::to_string(1 + in_word));
        stress.push_back(vowel && r.uniform() < 0.4 ? "1" : "0");
        ++in_word;
    }
    if (count > 1) {
        p.push_back("sil");
        position.push_back("1");
        stress.push_back("0");
    }
    auto at = [&](std::ptrdiff_t i) {
        return i < 0 || i >= std::ptrdiff_t(p.size()) ? std::string("x") : p[std::size_t(i)];
    };
    std::vector<std::string> labels;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(p.size()); ++i)
        labels.push_back(at(i - 2) + "^" + at(i - 1) + "-" + at(i) + "+" + at(i + 1) + "=" + at(i + 2) + "@" +
                         position[std::size_t(i)] + "/A:" + stress[std::size_t(i)]);
    return labels;
}

// An installed copy of the benchmark voice with a language for it, as an
// engine would enable it, and loaded streaming synthesis instances over it.
class benchmark_installation {
public:
    benchmark_installation() {
        const std::string language = data_.add_language("ru", test::built_in_language("Russian"));
        languages_ = std::make_unique<language_list>(std::vector<std::string>{language}, folder_ / "dicts", nullptr,
                                                     language_front_ends());
        const std::string voice = data_.add_voice("bench", test::voice_folder{"Bench", "Russian", 3, 0, {}, ""});
        folder_.write("data/voices/bench/voice.data", test::write_voice_data(benchmark_voice()));
        folder_.write("data/voices/bench/bpf.txt", benchmark_filters());
        info_ = std::make_unique<voice_info>(3, voice, *languages_);
        info_->set_stream_settings(streams_);
    }

    // A new instance with its model loaded; params is the text of "voice.params".
    std::unique_ptr<str_hts_engine_impl> instance(const std::string& params = "") {
        folder_.write("data/voices/bench/voice.params", params);
        auto i = std::make_unique<str_hts_engine_impl>(info_.get());
        i->load_voice_files();
        return i;
    }

private:
    test::temp_folder folder_;
    test::data_folder_writer data_{folder_ / "data"};
    std::unique_ptr<language_list> languages_;
    std::unique_ptr<voice_info> info_;
    std::shared_ptr<stream_settings> streams_ = std::make_shared<stream_settings>();  // the engine's defaults: windows of three labels, one committed
};

// An input list of the given label texts.
inline synthesis_input benchmark_input(const std::vector<std::string>& texts) {
    synthesis_input input;
    for (const std::string& t : texts) {
        synthesis_label l;
        l.label = t;
        input.push_back(std::move(l));
    }
    return input;
}

}  // namespace Orvanel::bench
