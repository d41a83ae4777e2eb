// "voice.data" files for tests, from small descriptions: the header values,
// each stream's windows and options, and every model as its tree block text
// and its pdfs (per tree, per leaf, the raw floats: means window by window,
// variances window by window, then the voiced weight of an MSD stream).
//
//   voice_data v;
//   v.duration = {"", {{leaf_pdf({3, 4}, {1, 1})}}};
//   v.streams.push_back({"MCP", 1, false, {{1}}, ...});
//   std::string bytes = write_voice_data(v);
//
// The writer lays the blocks out one after the other and writes the
// "[POSITION]" ranges for them; tests edit the text for malformed files.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Orvanel::test {

struct voice_model {
    std::string trees;                                 // tree block text; empty: no tree block
    std::vector<std::vector<std::vector<float>>> pdfs;  // [tree][leaf] -> floats
};

inline std::vector<float> leaf_pdf(const std::vector<float>& means, const std::vector<float>& variances,
                                   std::optional<float> msd = std::nullopt) {
    std::vector<float> v = means;
    v.insert(v.end(), variances.begin(), variances.end());
    if (msd) v.push_back(*msd);
    return v;
}

struct voice_stream {
    std::string name;
    std::size_t vector_length = 1;
    bool msd = false;
    std::vector<std::vector<double>> windows{{1.0}};
    voice_model model;
    std::optional<voice_model> gv;  // USE_GV when set
    std::optional<std::string> option;
};

struct voice_data {
    std::size_t sampling_frequency = 16000;
    std::size_t frame_period = 80;
    std::size_t num_states = 1;
    std::vector<std::string> global_lines;  // extra lines of [GLOBAL]
    std::optional<std::string> gv_off_context;
    voice_model duration;
    std::vector<voice_stream> streams;
    std::optional<std::array<std::int32_t, 4>> trailer;
};

inline void put_u32_le(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::string pdf_block(const voice_model& m) {
    std::string out;
    for (const auto& tree : m.pdfs) put_u32_le(out, static_cast<std::uint32_t>(tree.size()));
    for (const auto& tree : m.pdfs)
        for (const auto& leaf : tree)
            for (float f : leaf) {
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                put_u32_le(out, bits);
            }
    return out;
}

inline std::string window_block(const std::vector<double>& coefficients) {
    std::string out = std::to_string(coefficients.size());
    for (double c : coefficients) {
        char text[64];
        std::snprintf(text, sizeof text, " %.17g", c);
        out += text;
    }
    return out + "\n";
}

inline std::string write_voice_data(const voice_data& v) {
    std::string data;
    auto add = [&](const std::string& block) {
        const std::size_t start = data.size();
        data += block;
        return std::to_string(start) + "-" + std::to_string(data.size() - 1);
    };
    std::string position;
    position += "DURATION_PDF:" + add(pdf_block(v.duration)) + "\n";
    if (!v.duration.trees.empty()) position += "DURATION_TREE:" + add(v.duration.trees) + "\n";
    for (const auto& s : v.streams) {
        std::string ranges;
        for (const auto& w : s.windows) ranges += (ranges.empty() ? "" : ",") + add(window_block(w));
        position += "STREAM_WIN[" + s.name + "]:" + ranges + "\n";
    }
    for (const auto& s : v.streams) {
        position += "STREAM_PDF[" + s.name + "]:" + add(pdf_block(s.model)) + "\n";
        if (!s.model.trees.empty()) position += "STREAM_TREE[" + s.name + "]:" + add(s.model.trees) + "\n";
    }
    for (const auto& s : v.streams) {
        if (!s.gv) continue;
        position += "GV_PDF[" + s.name + "]:" + add(pdf_block(*s.gv)) + "\n";
        if (!s.gv->trees.empty()) position += "GV_TREE[" + s.name + "]:" + add(s.gv->trees) + "\n";
    }
    if (v.trailer)
        for (std::int32_t x : *v.trailer) put_u32_le(data, static_cast<std::uint32_t>(x));

    std::string names;
    for (const auto& s : v.streams) names += (names.empty() ? "" : ",") + s.name;
    std::string header = "[GLOBAL]\nHTS_VOICE_VERSION:1.0\n";
    header += "SAMPLING_FREQUENCY:" + std::to_string(v.sampling_frequency) + "\n";
    header += "FRAME_PERIOD:" + std::to_string(v.frame_period) + "\n";
    header += "NUM_STATES:" + std::to_string(v.num_states) + "\n";
    header += "NUM_STREAMS:" + std::to_string(v.streams.size()) + "\n";
    header += "STREAM_TYPE:" + names + "\n";
    header += "FULLCONTEXT_FORMAT:TEST\nFULLCONTEXT_VERSION:1.0\n";
    if (v.gv_off_context) header += "GV_OFF_CONTEXT:" + *v.gv_off_context + "\n";
    for (const auto& line : v.global_lines) header += line + "\n";
    header += "[STREAM]\n";
    for (const auto& s : v.streams) {
        header += "VECTOR_LENGTH[" + s.name + "]:" + std::to_string(s.vector_length) + "\n";
        header += "IS_MSD[" + s.name + "]:" + (s.msd ? "1" : "0") + "\n";
        header += "NUM_WINDOWS[" + s.name + "]:" + std::to_string(s.windows.size()) + "\n";
        header += "USE_GV[" + s.name + "]:" + (s.gv ? "1" : "0") + "\n";
        if (s.option) header += "OPTION[" + s.name + "]:" + *s.option + "\n";
    }
    header += "[POSITION]\n" + position + "[DATA]\n";
    return header + data;
}

}  // namespace Orvanel::test
