// The kinds of evaluation that the label features share, for the files that
// define them. Not part of the library's interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/item.hpp"
#include "core/value.hpp"
#include "labelling/hts_label_features.hpp"

namespace Orvanel::hts {

inline value not_applicable() { return hts_not_applicable(); }
inline value zero() { return hts_zero(); }

inline value count(std::size_t n) { return value(static_cast<unsigned int>(n)); }

// A number read from the segment by a path without a default.
inline unsigned int number(const item& segment, std::string_view spec) { return segment.eval(spec).as<unsigned int>(); }

// Pause rule with "x", otherwise the path without a default.
inline value unit_path(const item& segment, std::string_view spec) {
    if (is_pause(segment)) return not_applicable();
    return segment.eval(spec);
}

// Pause rule with "x", otherwise the number of the path plus one.
inline value number_plus_one(const item& segment, std::string_view spec) {
    if (is_pause(segment)) return not_applicable();
    return count(number(segment, spec) + 1);
}

// The first path for a pause, the second otherwise, both with the default.
inline value two_paths(const item& segment, std::string_view pause_spec, std::string_view spec,
                       const value& default_value) {
    return segment.eval(is_pause(segment) ? pause_spec : spec, default_value);
}

// Steps along previous links from the unit back to the found one.
inline std::size_t steps_back(const item& from, const item* to) {
    std::size_t n = 0;
    for (const item* p = &from; p && p != to; p = p->prev()) ++n;
    return n;
}

// Steps along next links from the unit on to the found one.
inline std::size_t steps_forward(const item& from, const item* to) {
    std::size_t n = 0;
    for (const item* p = &from; p && p != to; p = p->next()) ++n;
    return n;
}

// The nearest unit before the current one, back to first, whose feature is the
// text: how many steps back it lies, 0 when none does.
inline std::size_t distance_back(const item& current, const item& first, std::string_view spec,
                                 std::string_view text) {
    const item* found = find_item_with_feature_backward(current.prev(), first.prev(), spec, text);
    return found == first.prev() ? 0 : steps_back(current, found);
}

// The same forward, up to and including last.
inline std::size_t distance_forward(const item& current, const item& last, std::string_view spec,
                                    std::string_view text) {
    const item* found = find_item_with_feature(current.next(), last.next(), spec, text);
    return found == last.next() ? 0 : steps_forward(current, found);
}

// The segment's syllable (its item in "SylStructure") and word.
inline const item& syllable_of(const item& segment) {
    return segment.get_in_relation("SylStructure").get_parent();
}

// The phrase that holds the word.
inline const item& phrase_of_word(const item& word) { return word.get_in_relation("Phrase").get_parent(); }

}  // namespace Orvanel::hts

// One class per label feature: hts_<name>, registered under <name>, with the
// body of its eval (the segment is `segment`).
#define ORVANEL_HTS_FEATURE(feature_name, body)                                    \
    class hts_##feature_name final : public feature_function {                     \
    public:                                                                        \
        hts_##feature_name() : feature_function(#feature_name) {}                  \
        value eval([[maybe_unused]] const item& segment) const override body       \
    };
