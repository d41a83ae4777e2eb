// Shared pieces of the labelling tests: a test language whose phoneme set has
// two vowels (a, o rounded) and four consonants (b, c, d, t), the phonetic
// flag "long", and the values of one label feature on every segment of an
// utterance, written the way a label prints them.
#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/utterance.hpp"
#include "labelling/hts_label_features.hpp"
#include "language/test_language.hpp"
#include "support/language_files.hpp"
#include "support/phoneme_xml.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel::test {

inline language_file_set label_language_files() {
    language_file_set files = base_language_files();
    files["phonemes.xml"] = phoneme_xml({{{"name", "a"}, {"vc", "+"}, {"vrnd", "-"}},
                                         {{"name", "o"}, {"vc", "+"}, {"vrnd", "+"}},
                                         {{"name", "b"}, {"vc", "-"}, {"vrnd", "-"}},
                                         {{"name", "c"}, {"vc", "-"}, {"vrnd", "-"}},
                                         {{"name", "d"}, {"vc", "-"}, {"vrnd", "-"}},
                                         {{"name", "t"}, {"vc", "-"}, {"vrnd", "-"}},
                                         {{"name", "pau"}, {"vc", "0"}, {"vrnd", "0"}}});
    files["language.conf"] = "ph.flags = long\n";
    return files;
}

// Every label feature the builder can make: the standard ones, those of the
// flag "long" and those of the extension name "r".
inline const feature_function& label_feature(std::string_view name) {
    static const hts_feature_list all = [] {
        hts_feature_list list;
        for (auto part : {make_phone_and_syllable_features(), make_word_phrase_and_utterance_features(),
                          make_cluster_and_vowel_count_features(), make_phonetic_flag_features("long"),
                          make_ext_features("r")})
            list.insert(list.end(), part.begin(), part.end());
        return list;
    }();
    for (const auto& f : all)
        if (f->get_name() == name) return *f;
    throw std::invalid_argument("no label feature " + std::string(name));
}

// The feature's printed value on each segment of "Segment", separated by blanks.
inline std::string segment_values(const feature_function& feature, utterance& utt) {
    std::ostringstream out;
    for (const item* s = utt.get_relation("Segment").head(); s; s = s->next()) {
        if (s != utt.get_relation("Segment").head()) out << ' ';
        out << feature.eval(*s);
    }
    return out.str();
}

// The message of what evaluating the feature on the item raises ("" when
// nothing is raised).
inline std::string failure_of(const feature_function& feature, const item& segment) {
    try {
        feature.eval(segment);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// One label feature and its values on the segments of an utterance.
struct feature_row {
    const char* feature;
    const char* expected;  // one value per segment, separated by blanks
};

inline void check_rows(utterance& utt, const std::vector<feature_row>& rows) {
    for (const auto& r : rows) {
        SCOPED_TRACE(r.feature);
        EXPECT_EQ(segment_values(label_feature(r.feature), utt), r.expected);
    }
}

// One label feature, a segment, and the message of what evaluating it raises.
struct failure_row {
    const char* feature;
    const item* segment;
    const char* message;
};

inline void check_failures(const std::vector<failure_row>& rows) {
    for (const auto& r : rows) {
        SCOPED_TRACE(r.feature);
        EXPECT_EQ(failure_of(label_feature(r.feature), *r.segment), r.message);
    }
}

}  // namespace Orvanel::test
