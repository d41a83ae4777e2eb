// The label features of consonant clusters, vowel counts, the segment's part
// of its syllable, the grammatical class at the edges of the phrase and the
// distance to an earlier rounded vowel; and the parameterised features of a
// front end's extension names and of the language's phonetic flags.
#include <array>
#include <memory>
#include <string>

#include "labelling/hts_feature_kinds.hpp"
#include "labelling/hts_label_features.hpp"

namespace Orvanel {

namespace {

using namespace hts;

// The segment's "ph_vc" as text; an empty value is neither a consonant nor a
// vowel.
bool has_vc(const item& segment, const char* mark) {
    // Evaluated without a default; an empty result answers false before as<std::string>, which
    // would throw std::bad_cast on it.
    const value vc = segment.eval("ph_vc");
    return !vc.empty() && vc.as<std::string>() == mark;
}
bool is_consonant(const item& segment) { return has_vc(segment, "-"); }
bool is_vowel(const item& segment) { return has_vc(segment, "+"); }

// Consonants in a row from the first neighbour on, along next or previous links.
std::size_t consonants_after(const item& start) {
    std::size_t n = 0;
    // The start is never counted and counting stops at the first non-consonant or the end of the
    // links: along s-t-r-a, starting at s gives 2.
    for (const item* i = start.next(); i && is_consonant(*i); i = i->next()) ++n;
    return n;
}
std::size_t consonants_before(const item& start) {
    std::size_t n = 0;
    for (const item* i = start.prev(); i && is_consonant(*i); i = i->prev()) ++n;
    return n;
}

// Vowels from first along next links up to, not including, end.
std::size_t vowels_between(const item* first, const item* end) {
    std::size_t n = 0;
    // A null end counts to the end of the links, and so does an end that is never reached along
    // next links.
    for (const item* i = first; i && i != end; i = i->next())
        if (is_vowel(*i)) ++n;
    return n;
}

// The segment's item in Transcription has the word as its parent.
const item& word_in_transcription(const item& segment) { return segment.get_in_relation("Transcription").get_parent(); }

const item& phrase_of_segment(const item& segment) {
    return phrase_of_word(word_in_transcription(segment));
}

// Counts along the segment's Transcription item, so only the word's children are walked;
// across_words walks the segment's own links instead.
value within_word(const item& segment, bool after) {
    if (is_pause(segment)) return not_applicable();
    const item& in_word = segment.get_in_relation("Transcription");
    return count(after ? consonants_after(in_word) : consonants_before(in_word));
}

value across_words(const item& segment, bool after) {
    if (is_pause(segment)) return not_applicable();
    return count(after ? consonants_after(segment) : consonants_before(segment));
}

// A path evaluated with the default "0", after the pause rule.
value flag_path(const item& segment, std::string_view spec) {
    if (is_pause(segment)) return not_applicable();
    // A path that cannot be resolved gives hts_zero instead of failing.
    return segment.eval(spec, hts_zero());
}

// The four neighbour counts exclude the segment itself and give 0 when no consonant is adjacent.
// The cluster totals add 1 for the segment and give not-applicable for any non-consonant, pauses
// included. The word vowel counts exclude the segment: the start count runs from the word's first
// child up to the segment's item, the end count from its next item to the end of the links. The
// end-of-phrase count stops after the phrase's last segment. syl_part is "rime" for a vowel or for
// a segment after a vowel in its syllable, else "onset".
ORVANEL_HTS_FEATURE(num_consonants_to_end_of_cluster, { return within_word(segment, true); })
ORVANEL_HTS_FEATURE(num_consonants_to_start_of_cluster, { return within_word(segment, false); })
ORVANEL_HTS_FEATURE(num_consonants_to_next_vowel, { return across_words(segment, true); })
ORVANEL_HTS_FEATURE(num_consonants_to_prev_vowel, { return across_words(segment, false); })
ORVANEL_HTS_FEATURE(num_consonants_in_cluster, {
    if (!is_consonant(segment)) return not_applicable();
    const item& in_word = segment.get_in_relation("Transcription");
    return count(1 + consonants_after(in_word) + consonants_before(in_word));
})
ORVANEL_HTS_FEATURE(num_intervocalic_consonants, {
    if (!is_consonant(segment)) return not_applicable();
    return count(1 + consonants_after(segment) + consonants_before(segment));
})
ORVANEL_HTS_FEATURE(num_vowels_to_start_of_word, {
    if (is_pause(segment)) return not_applicable();
    const item& in_word = segment.get_in_relation("Transcription");
    return count(vowels_between(in_word.get_parent().first_child(), &in_word));
})
ORVANEL_HTS_FEATURE(num_vowels_to_end_of_word, {
    if (is_pause(segment)) return not_applicable();
    const item& in_word = segment.get_in_relation("Transcription");
    in_word.get_parent();
    return count(vowels_between(in_word.next(), nullptr));
})
ORVANEL_HTS_FEATURE(num_vowels_to_start_of_phrase, {
    if (is_pause(segment)) return not_applicable();
    const item& phrase = phrase_of_segment(segment);
    const item& first = phrase.get_first_child().get_in_relation("Transcription").get_first_child();
    return count(vowels_between(&first.get_in_relation("Segment"), &segment));
})
ORVANEL_HTS_FEATURE(num_vowels_to_end_of_phrase, {
    if (is_pause(segment)) return not_applicable();
    const item& phrase = phrase_of_segment(segment);
    const item& last = phrase.get_last_child().get_in_relation("Transcription").get_last_child();
    return count(vowels_between(segment.next(), last.get_in_relation("Segment").next()));
})
ORVANEL_HTS_FEATURE(syl_part, {
    if (is_pause(segment)) return not_applicable();
    if (is_vowel(segment)) return value("rime");
    const item& in_syllable = segment.get_in_relation("SylStructure");
    for (const item* i = in_syllable.get_parent().first_child(); i && i != &in_syllable; i = i->next())
        if (is_vowel(*i)) return value("rime");
    return value("onset");
})
ORVANEL_HTS_FEATURE(first_gpos_in_phrase,
                    { return flag_path(segment, "R:SylStructure.parent.parent.R:Phrase.parent.daughter1.gpos"); })
ORVANEL_HTS_FEATURE(last_gpos_in_phrase,
                    { return flag_path(segment, "R:SylStructure.parent.parent.R:Phrase.parent.daughtern.gpos"); })
ORVANEL_HTS_FEATURE(dist_to_prev_round_vowel_in_word, {
    if (is_pause(segment)) return not_applicable();
    const item& syllable = syllable_of(segment);
    const item& word = syllable.get_parent();
    return count(distance_back(syllable, word.get_first_child(), "syl_vowel_vrnd", "+"));
})

// The extension and phonetic-flag features of the segments around the segment.
class hts_segment_path_feature : public feature_function {
public:
    // The path is built once here; every evaluation goes through flag_path, so pauses give
    // not-applicable and unresolved paths give zero.
    hts_segment_path_feature(std::string name, std::string path)
        : feature_function(std::move(name)), path_(std::move(path)) {}
    value eval(const item& segment) const override { return flag_path(segment, path_); }

private:
    std::string path_;
};

class hts_ext_phon_feat final : public hts_segment_path_feature {
public:
    // With prefixes ("next_", "n.") and name "v", the feature is named next_ext_v and reads the
    // path n.ph_ext_v.
    hts_ext_phon_feat(const std::string& name_prefix, const std::string& path_prefix, const std::string& name)
        : hts_segment_path_feature(name_prefix + "ext_" + name, path_prefix + "ph_ext_" + name) {}
};

class hts_ph_flag_feat final : public hts_segment_path_feature {
public:
    // Name and path end in the same flag: ("prev_", "p.") with flag "v" gives prev_ph_flag_v,
    // which reads p.ph_flag_v.
    hts_ph_flag_feat(const std::string& name_prefix, const std::string& path_prefix, const std::string& flag)
        : hts_segment_path_feature(name_prefix + "ph_flag_" + flag, path_prefix + "ph_flag_" + flag) {}
};

// A feature-name prefix and the path prefix that reaches the same neighbour.
struct prefix_pair {
    const char* name;
    const char* path;
};

// The segment itself, then its neighbours one and two steps away in each direction along its
// links.
constexpr std::array<prefix_pair, 5> segment_prefixes{
    {{"", ""}, {"next_", "n."}, {"prev_", "p."}, {"next_next_", "n.n."}, {"prev_prev_", "p.p."}}};

// These path prefixes are applied from the segment's syllable. The in_word ones step along the
// syllable's own links or reach its parent's first and last child; the plain next_ and prev_ ones
// go through the Syllable relation.
constexpr std::array<prefix_pair, 11> syllable_prefixes{{{"", ""},
                                                         {"next_in_word_", "n."},
                                                         {"prev_in_word_", "p."},
                                                         {"next_next_in_word_", "n.n."},
                                                         {"prev_prev_in_word_", "p.p."},
                                                         {"first_in_word_", "parent.daughter1."},
                                                         {"last_in_word_", "parent.daughtern."},
                                                         {"next_", "R:Syllable.n."},
                                                         {"prev_", "R:Syllable.p."},
                                                         {"next_next_", "R:Syllable.n.n."},
                                                         {"prev_prev_", "R:Syllable.p.p."}}};

}  // namespace

// With prefixes ("first_in_word_", "parent.daughter1.") and flag "v", the path is
// R:SylStructure.parent.parent.daughter1.syl_vowel_ph_flag_v.
hts_syl_vowel_ph_flag_feat::hts_syl_vowel_ph_flag_feat(const std::string& name_prefix, const std::string& path_prefix,
                                                       const std::string& flag)
    : feature_function(name_prefix + "syl_vowel_ph_flag_" + flag),
      path_("R:SylStructure.parent." + path_prefix + "syl_vowel_ph_flag_" + flag) {}

value hts_syl_vowel_ph_flag_feat::eval(const item& segment) const { return flag_path(segment, path_); }

// Fourteen new objects per call. Their order does not matter to the label builder, which looks
// them up by name.
hts_feature_list make_cluster_and_vowel_count_features() {
    return {std::make_shared<hts_num_consonants_to_end_of_cluster>(),
            std::make_shared<hts_num_consonants_to_start_of_cluster>(),
            std::make_shared<hts_num_consonants_to_next_vowel>(),
            std::make_shared<hts_num_consonants_to_prev_vowel>(),
            std::make_shared<hts_num_consonants_in_cluster>(),
            std::make_shared<hts_num_intervocalic_consonants>(),
            std::make_shared<hts_num_vowels_to_start_of_word>(),
            std::make_shared<hts_num_vowels_to_end_of_word>(),
            std::make_shared<hts_num_vowels_to_start_of_phrase>(),
            std::make_shared<hts_num_vowels_to_end_of_phrase>(),
            std::make_shared<hts_syl_part>(),
            std::make_shared<hts_first_gpos_in_phrase>(),
            std::make_shared<hts_last_gpos_in_phrase>(),
            std::make_shared<hts_dist_to_prev_round_vowel_in_word>()};
}

// One feature per entry of segment_prefixes, five in all.
hts_feature_list make_ext_features(const std::string& name) {
    hts_feature_list features;
    for (const auto& prefixes : segment_prefixes)
        features.push_back(std::make_shared<hts_ext_phon_feat>(prefixes.name, prefixes.path, name));
    return features;
}

// Five segment features followed by eleven syllable-vowel features, sixteen for each flag.
hts_feature_list make_phonetic_flag_features(const std::string& flag) {
    hts_feature_list features;
    for (const auto& prefixes : segment_prefixes)
        features.push_back(std::make_shared<hts_ph_flag_feat>(prefixes.name, prefixes.path, flag));
    for (const auto& prefixes : syllable_prefixes)
        features.push_back(std::make_shared<hts_syl_vowel_ph_flag_feat>(prefixes.name, prefixes.path, flag));
    return features;
}

}  // namespace Orvanel
