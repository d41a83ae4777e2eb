// One entry of a synthesis instance's input list: a segment of the utterance,
// its context label, and where its frames and samples landed once committed.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace Orvanel {

class item;

struct synthesis_label {
    const item* segment = nullptr;
    std::string label;  // the segment's context label text
    std::uint32_t start_sample = 0;
    std::uint32_t sample_count = 0;
    std::uint32_t start_frame = 0;
    std::uint32_t frame_count = 0;
};

// The caller's input list; its elements keep their addresses while an
// utterance is synthesised.
using synthesis_input = std::list<synthesis_label>;

}  // namespace Orvanel
