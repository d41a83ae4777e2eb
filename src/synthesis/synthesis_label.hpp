// One entry of a synthesis instance's input list: a segment of the utterance,
// its context label, and where its frames and samples landed once committed.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "core/exception.hpp"

namespace Orvanel {

class item;

// A label that cannot be made: the entry has no segment, the segment's
// utterance has no language, or that language has no label builder.
class synthesis_label_error : public exception {
public:
    explicit synthesis_label_error(const std::string& message) : exception(message) {}
};

struct synthesis_label {
    const Orvanel::item* item = nullptr;  // the segment
    std::string label;                    // its context label; empty until made
    std::uint32_t start_sample = 0;
    std::uint32_t sample_count = 0;
    std::uint32_t start_frame = 0;
    std::uint32_t frame_count = 0;

    // The label text. An empty label is made first by the label builder of the
    // language of the segment's utterance, and kept. synthesis_label_error
    // "Synthesis label has no segment", "Segment's utterance has no language"
    // or "Segment's language has no label builder"; the builder's own errors
    // (hts_feature_undefined, lookup errors) pass through. The label stays
    // empty when it fails.
    const std::string& get_label();
};

// The caller's input list; its elements keep their addresses while an
// utterance is synthesised.
using synthesis_input = std::list<synthesis_label>;

}  // namespace Orvanel
