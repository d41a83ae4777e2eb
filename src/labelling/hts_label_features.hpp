// The HTS label features: one feature function per part of a context label,
// each named after the label feature it answers and evaluated on a segment's
// item in "Segment". They keep nothing but their names (the parameterised ones
// also the feature path they read), never change the utterance and may be
// evaluated from any thread that may read the utterance.
//
// Conventions shared by all of them: a segment whose own "name" is exactly
// "pau" is a pause; "x" stands for a feature that does not apply, "0" is the
// default of the numeric neighbour features; positions count from 1 and
// distances count steps, 0 when there is none.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/item.hpp"
#include "core/value.hpp"
#include "language/feature_function.hpp"

namespace Orvanel {

using hts_feature_list = std::vector<std::shared_ptr<const feature_function>>;

// The shared texts "x" and "0"; features return copies of them.
const value& hts_not_applicable();
const value& hts_zero();

// Whether the segment is a pause: its own "name" (feature_not_found when it
// has none, std::bad_cast when that is not a text) is exactly "pau".
bool is_pause(const item& segment);

// The backward search among siblings: from start (inclusive) along previous
// links up to, not including, stop (or the start of the list), the first item
// whose feature, evaluated without a default and read as text, equals the
// text; stop when there is none.
const item* find_item_with_feature_backward(const item* start, const item* stop, std::string_view spec,
                                            std::string_view text);

// The syllable-vowel flag feature of one flag, for the syllable that the path
// prefix leads to from the segment's syllable. Pause rule with "x"; otherwise
// the path evaluated with the default "0".
class hts_syl_vowel_ph_flag_feat final : public feature_function {
public:
    hts_syl_vowel_ph_flag_feat(const std::string& name_prefix, const std::string& path_prefix, const std::string& flag);
    value eval(const item& segment) const override;
    const std::string& get_path() const noexcept { return path_; }

private:
    std::string path_;
};

// The standard features, by group: the segment and its syllables; words,
// phrases and the utterance; clusters, vowel counts, parts and edges.
hts_feature_list make_phone_and_syllable_features();
hts_feature_list make_word_phrase_and_utterance_features();
hts_feature_list make_cluster_and_vowel_count_features();

// The five extension features of one name (the segment and its neighbours
// one and two away in "Segment").
hts_feature_list make_ext_features(const std::string& name);
// The sixteen features of one phonetic flag: five of the segments around the
// segment, eleven of the vowels of syllables around its syllable.
hts_feature_list make_phonetic_flag_features(const std::string& flag);

}  // namespace Orvanel
