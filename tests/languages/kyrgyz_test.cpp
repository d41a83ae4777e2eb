/*
 * Tests the Kyrgyz front end, which reads two transducers from its folder. Words marked "lseq" go
 * through lseq.fst, and all other words go through g2p.fst. Both transducers map the same word to
 * differently prefixed outputs, so each expected result shows which one ran. Further tests check
 * that constructing the language defines the "r" and "j" extension features, and that their five
 * context forms appear in segment labels while the phonetic flag features stay undefined. The last
 * test checks that each transducer file is required and must be well formed.
 */
#include "languages/kyrgyz.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"
#include "support/error_text.hpp"
#include "support/recording_label_builder.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::error_of;
using test::words_of;

// The "G." and "L." prefixes are the only difference between the two outputs. They tell apart a
// g2p result from an lseq result.
test::language_file_set kyrgyz_files() {
    return {{"g2p.fst", test::word_fst({{"аб", "G.a G.b"}})}, {"lseq.fst", test::word_fst({{"аб", "L.a L.b"}})}};
}

TEST(Kyrgyz, SpellsWordsMarkedLseqAndTranscribesTheRest) {
    test::front_end_folder folder(test::built_in_language("Kyrgyz"), kyrgyz_files());
    kyrgyz_info info(folder.path(), "/nowhere");
    const auto lang = info.create_instance();
    struct row {
        std::string name;
        const char* lseq;  // null: no feature
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {"аб", nullptr, words_of("G.a G.b")},
        {"аб", "1", words_of("L.a L.b")},
        // Only the presence of the mark counts.
        {"аб", "", words_of("L.a L.b")},
        {"ба", nullptr, {}},
        {"ба", "1", {}},
    };
    // For a word missing from both transducers, the result is empty whether or not it is marked.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name + (r.lseq ? " lseq" : ""));
        utterance utt;
        item& word = test::add_token_word(utt, r.name);
        // An empty lseq string stores false. The row still expects the lseq.fst output, so the
        // value of the feature is never read.
        if (r.lseq) {
            if (*r.lseq)
                word.set("lseq", true);
            else
                word.set("lseq", false);
        }
        EXPECT_EQ(lang->transcribe_word(word), r.expected);
    }
    utterance utt;
    // A word with no "name" feature throws feature_not_found before either transducer is
    // consulted.
    EXPECT_THROW(lang->transcribe_word(utt.add_relation("Transcription").append()), feature_not_found);
}

TEST(Kyrgyz, DefinesTheExtensionFeaturesOfRAndJ) {
    test::front_end_folder folder(test::built_in_language("Kyrgyz"), kyrgyz_files());
    kyrgyz_info info(folder.path(), "/nowhere");
    std::vector<std::string> log;
    kyrgyz lang(info, test::recording_label_components(log));
    // The features are defined in this order during construction, "r" before "j".
    EXPECT_EQ(log, (std::vector<std::string>{"ext r", "ext j"}));
}

// The five context forms of "ext_r" and "ext_j" read "ph_ext_r" and "ph_ext_j"
// of the segment and its neighbours ("0" where there is none); the phonetic
// flag features of "r" and "j" are not defined.
TEST(Kyrgyz, SegmentLabelsCarryTheExtensionFeatures) {
    // Builds ten comma-separated elements: the five context forms of "ext_r", then the five of
    // "ext_j".
    std::string format;
    for (const char* name : {"r", "j"})
        for (const char* prefix : {"prev_prev_", "prev_", "", "next_", "next_next_"})
            format += std::string(format.empty() ? "" : ",") + "<f name=\"" + prefix + "ext_" + name + "\"/>";
    // Writes a fresh folder for each format, so a format naming an undefined feature fails inside
    // this call.
    const auto labels_of = [](const std::string& format_elements) {
        auto files = kyrgyz_files();
        files["labelling.xml"] = "<labelling><format>" + format_elements + "</format></labelling>";
        test::front_end_folder folder(test::built_in_language("Kyrgyz"), files);
        kyrgyz_info info(folder.path(), "/nowhere");
        const auto lang = info.create_instance();
        auto utt = test::make_speech_utterance("w:a.b.c", lang);
        std::vector<std::string> labels;
        // Segments are numbered from 1, so the three segments of "w:a.b.c" carry r1..r3 and
        // j1..j3.
        int n = 0;
        for (item* s = utt->get_relation("Segment").head(); s; s = s->next()) {
            ++n;
            s->set("ph_ext_r", "r" + std::to_string(n));
            s->set("ph_ext_j", "j" + std::to_string(n));
        }
        for (const item* s = utt->get_relation("Segment").head(); s; s = s->next())
            labels.push_back(lang->get_label_builder()->make_segment_label(*s));
        return labels;
    };
    // For the first segment, prev_prev and prev have no segment and give "0", its own value gives
    // r1, and next and next_next give r2 and r3. The j half follows the same pattern.
    EXPECT_EQ(labels_of(format), (std::vector<std::string>{"0,0,r1,r2,r3,0,0,j1,j2,j3", "0,r1,r2,r3,0,0,j1,j2,j3,0",
                                                           "r1,r2,r3,0,0,j1,j2,j3,0,0"}));
    for (const char* flag_feature : {"ph_flag_r", "next_ph_flag_j", "syl_vowel_ph_flag_r", "last_in_word_syl_vowel_ph_flag_j"}) {
        SCOPED_TRACE(flag_feature);
        // error_of runs the call and returns the text of the error it throws. Each flag feature
        // must be rejected with its own name in the message.
        EXPECT_EQ(error_of([&] { labels_of(std::string("<f name=\"") + flag_feature + "\"/>"); }),
                  std::string("This hts feature has not been defined: ") + flag_feature);
    }
}

TEST(Kyrgyz, BothTransducersAreRequired) {
    for (const char* file : {"g2p.fst", "lseq.fst"}) {
        SCOPED_TRACE(file);
        test::language_file_set files = kyrgyz_files();
        // The other transducer stays in place, so the failure can come only from the file under
        // test.
        files.erase(file);
        test::front_end_folder missing(test::built_in_language("Kyrgyz"), files);
        EXPECT_THROW(kyrgyz_info(missing.path(), "/nowhere").create_instance(), io::open_error);
        // The same name is put back with content that is not a transducer. This moves the expected
        // error from io::open_error to file_format_error.
        files[file] = "garbage";
        test::front_end_folder bad(test::built_in_language("Kyrgyz"), files);
        EXPECT_THROW(kyrgyz_info(bad.path(), "/nowhere").create_instance(), file_format_error);
    }
}

}  // namespace
}  // namespace Orvanel
