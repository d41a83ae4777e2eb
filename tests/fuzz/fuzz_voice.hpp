// The voice model that the voice-files target loads its side files against:
// three states a label; a spectrum stream of vector length 2 over three windows,
// an MSD log-F0 stream and a band stream of two bands. The duration model and
// the log-F0 model have trees of two leaves, so that patches find leaves 1 and
// 2 of tree 2.
#pragma once

#include <cstddef>
#include <string>

#include "support/voice_data_writer.hpp"

namespace Orvanel::fuzz {

inline constexpr std::size_t voice_states = 3;
inline constexpr std::size_t voice_spectrum_length = 2;

inline test::voice_data side_files_voice() {
    using test::leaf_pdf;
    test::voice_data v;
    v.sampling_frequency = 16000;
    v.frame_period = 80;
    v.num_states = voice_states;
    v.duration.trees = "QS \"has-a\" { \"*a*\" }\n{*}[2]\n{\n0 \"has-a\" \"dur_1\" \"dur_2\"\n}\n";
    v.duration.pdfs = {{leaf_pdf({2, 3, 2}, {1, 1, 1}), leaf_pdf({3, 2, 3}, {1, 1, 1})}};
    test::voice_stream mcp{"MCP", voice_spectrum_length, false, {{1.0}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}},
                           {}, std::nullopt, std::nullopt};
    mcp.model.pdfs = {{leaf_pdf({0.5f, 0.1f, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1})}};
    test::voice_stream lf0{"LF0", 1, true, {{1.0}, {-0.5, 0.0, 0.5}}, {}, std::nullopt, std::nullopt};
    lf0.model.trees = "QS \"has-a\" { \"*a*\" }\n";
    for (const char* state : {"2", "3", "4"})
        lf0.model.trees += std::string("{*}[") + state + "]\n{\n0 \"has-a\" \"lf0_1\" \"lf0_2\"\n}\n";
    const auto voiced = leaf_pdf({5, 0}, {0.01f, 0.01f}, 0.9f);
    const auto mostly_unvoiced = leaf_pdf({5.5f, 0}, {0.01f, 0.01f}, 0.2f);
    lf0.model.pdfs = {{voiced, mostly_unvoiced}, {voiced, mostly_unvoiced}, {voiced, mostly_unvoiced}};
    test::voice_stream bap{"BAP", 2, false, {{1.0}}, {}, std::nullopt, std::nullopt};
    bap.model.pdfs = {{leaf_pdf({-10, -20}, {1, 1})}};
    v.streams = {mcp, lf0, bap};
    return v;
}

}  // namespace Orvanel::fuzz
