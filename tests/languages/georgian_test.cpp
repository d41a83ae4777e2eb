/*
 * Tests the Georgian front end against small language folders written to disk. Words are
 * transcribed through a g2p.fst built with word_fst, and a missing or malformed transducer makes
 * create_instance throw. The two harmonic-cluster features are checked twice: evaluated directly
 * on hand-built segments, and read back from segment labels made by the language's label builder.
 * The closing FrontEnds test checks that a language made from its folder carries a label builder
 * and a user dictionary, and that it cannot be created without labelling.xml. Each test writes its
 * own temporary folder.
 */
#include "languages/georgian.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"
#include "support/recording_label_builder.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::front_end_folder;
using test::words_of;

// Binds the Georgian description, so a test passes only the extra files and gets the folder, the
// georgian_info and the created georgian together.
struct loaded : test::loaded_front_end<georgian_info, georgian> {
    explicit loaded(const test::language_file_set& files) : loaded_front_end(test::built_in_language("Georgian"), files) {}
};

// The only g2p entry maps the letters of one two-letter word to "a b". Its reversed spelling is
// used elsewhere as a word the transducer cannot read.
test::language_file_set georgian_files() {
    return {{"g2p.fst", test::word_fst({{"აბ", "a b"}})}};
}

// Georgian has only g2p.fst, so setting "lseq" on the word still gives "a b". A name the
// transducer has no path for gives an empty result rather than an error. A word with no "name"
// feature throws feature_not_found.
TEST(Georgian, TranscribesLettersThroughG2p) {
    loaded l(georgian_files());
    utterance utt;
    item& word = test::add_token_word(utt, "აბ");
    EXPECT_EQ(l.lang->transcribe_word(word), words_of("a b"));
    word.set("lseq", true);
    EXPECT_EQ(l.lang->transcribe_word(word), words_of("a b"));
    word.set("name", "ბა");
    EXPECT_TRUE(l.lang->transcribe_word(word).empty());
    utterance other;
    item& nameless = other.add_relation("Transcription").append();
    EXPECT_THROW(l.lang->transcribe_word(nameless), feature_not_found);
}

// With no g2p.fst at all, creation fails with io::open_error. A g2p.fst holding text that is not a
// transducer fails with file_format_error instead.
TEST(Georgian, MissingOrMalformedG2pFailsTheLanguage) {
    front_end_folder missing(test::built_in_language("Georgian"), {});
    EXPECT_THROW(georgian_info(missing.path(), "/nowhere").create_instance(), io::open_error);
    front_end_folder bad(test::built_in_language("Georgian"), {{"g2p.fst", "garbage"}});
    EXPECT_THROW(georgian_info(bad.path(), "/nowhere").create_instance(), file_format_error);
}

// Segment features: type, place, voicing, glottalisation.
struct segment {
    // The four values are written onto a segment as "ph_ctype", "ph_cplace", "ph_cvox" and
    // "ph_cglot".
    const char *ctype, *cplace, *cvox, *cglot;
};

// The features are called through the feature_function base pointer. Each row lists, per segment,
// the expected initial and final value. "x" means the segment cannot take that role. "1" and "0"
// tell whether the partner does or does not agree. In row one, "s"/"a" followed by "f"/"v", both
// voiced and unglottalised, give initial 1,x and final x,1. Making the second segment glottalised,
// or voiceless, turns both 1s into 0.
TEST(Georgian, HarmonicClusterFeatures) {
    const hts_initial_in_harmonic_cluster initial_feature;
    const hts_final_in_harmonic_cluster final_feature;
    const feature_function* initial = &initial_feature;
    const feature_function* final = &final_feature;
    EXPECT_EQ(initial->get_name(), "initial_in_harmonic_cluster");
    EXPECT_EQ(final->get_name(), "final_in_harmonic_cluster");
    struct row {
        std::vector<segment> segments;
        std::vector<std::string> initial, final;
    };
    const std::vector<row> rows = {
        {{{"s", "a", "+", "-"}, {"f", "v", "+", "-"}}, {"1", "x"}, {"x", "1"}},
        {{{"s", "a", "+", "-"}, {"f", "v", "+", "+"}}, {"0", "x"}, {"x", "0"}},
        {{{"s", "a", "+", "-"}, {"f", "v", "-", "-"}}, {"0", "x"}, {"x", "0"}},
        // Any type may end a cluster at place "u"; "b" and "p" begin one.
        {{{"a", "b", "-", "-"}, {"n", "u", "-", "-"}}, {"1", "x"}, {"x", "1"}},
        {{{"f", "p", "-", "-"}, {"s", "u", "-", "-"}}, {"1", "x"}, {"x", "1"}},
        // A nasal of place "a" does not begin one.
        {{{"n", "a", "-", "-"}, {"s", "v", "-", "-"}}, {"x", "x"}, {"x", "0"}},
        {{{"n", "d", "-", "-"}}, {"x"}, {"x"}},
        // Last beginner and first ender have no partner.
        {{{"f", "v", "-", "-"}, {"s", "a", "-", "-"}}, {"x", "0"}, {"0", "x"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.segments.front().ctype + std::string(r.segments.front().cplace));
        utterance utt;
        item& word = utt.add_relation("Transcription").append();
        for (const auto& s : r.segments) {
            item& seg = word.append_child();
            seg.set("ph_ctype", s.ctype);
            seg.set("ph_cplace", s.cplace);
            seg.set("ph_cvox", s.cvox);
            seg.set("ph_cglot", s.cglot);
        }
        std::vector<std::string> got_initial, got_final;
        for (const item* seg = word.first_child(); seg; seg = seg->next()) {
            got_initial.push_back(initial->eval(*seg).as<std::string>());
            got_final.push_back(final->eval(*seg).as<std::string>());
        }
        EXPECT_EQ(got_initial, r.initial);
        EXPECT_EQ(got_final, r.final);
    }
    // A possible cluster member outside "Transcription".
    utterance utt;
    item& seg = utt.add_relation("Segment").append();
    seg.set("ph_ctype", "s");
    seg.set("ph_cplace", "a");
    // A segment that could begin a cluster but has no word in "Transcription" throws
    // item_not_found. Place "d" cannot begin one, so the result is "x" and no lookup is made.
    EXPECT_THROW(initial->eval(seg), item_not_found);
    seg.set("ph_cplace", "d");
    EXPECT_EQ(initial->eval(seg).as<std::string>(), "x");
}

// The language hands both features, in this order, to its label builder; they
// are not feature functions of the language.
TEST(Georgian, HandsTheClusterFeaturesToItsLabelBuilder) {
    // recording_label_components appends one log line per call the language makes on its label
    // components while it is constructed.
    front_end_folder folder(test::built_in_language("Georgian"), georgian_files());
    georgian_info info(folder.path(), "/nowhere");
    std::vector<std::string> log;
    georgian lang(info, test::recording_label_components(log));
    EXPECT_EQ(log, (std::vector<std::string>{"assign initial_in_harmonic_cluster", "assign final_in_harmonic_cluster"}));
    EXPECT_EQ(lang.find_feature_function("initial_in_harmonic_cluster"), nullptr);
    EXPECT_EQ(lang.find_feature_function("final_in_harmonic_cluster"), nullptr);
}

// The label format is name:initial/final. In the third row, "n"/"d" cannot begin a cluster, so the
// first label is a:x/x. The second segment, "f"/"u", can end one but has no beginner before it, so
// its label is b:x/0.
TEST(Georgian, SegmentLabelsCarryTheClusterFeatures) {
    auto files = georgian_files();
    files["labelling.xml"] =
        "<labelling><format><f name=\"name\"/>:<f name=\"initial_in_harmonic_cluster\"/>/"
        "<f name=\"final_in_harmonic_cluster\"/></format></labelling>";
    loaded l(files);
    struct row {
        std::vector<segment> segments;
        std::vector<std::string> labels;
    };
    const std::vector<row> rows = {
        {{{"s", "a", "+", "-"}, {"f", "v", "+", "-"}}, {"a:1/x", "b:x/1"}},
        {{{"s", "a", "+", "-"}, {"f", "v", "+", "+"}}, {"a:0/x", "b:x/0"}},
        {{{"n", "d", "-", "-"}, {"f", "u", "-", "-"}}, {"a:x/x", "b:x/0"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.labels.front());
        // The utterance "w:a.b" yields two segments named "a" and "b". Each row therefore needs
        // exactly two described segments, since the loop below advances described without a bound
        // check.
        auto utt = test::make_speech_utterance("w:a.b", l.lang);
        std::vector<std::string> labels;
        auto described = r.segments.begin();
        for (item* seg = utt->get_relation("Segment").head(); seg; seg = seg->next(), ++described) {
            seg->set("ph_ctype", described->ctype);
            seg->set("ph_cplace", described->cplace);
            seg->set("ph_cvox", described->cvox);
            seg->set("ph_cglot", described->cglot);
        }
        // Labels are made only after every segment's features are set, because a segment's
        // features depend on its neighbour's.
        for (const item* seg = utt->get_relation("Segment").head(); seg; seg = seg->next())
            labels.push_back(l.lang->get_label_builder()->make_segment_label(*seg));
        EXPECT_EQ(labels, r.labels);
    }
}

}  // namespace
}  // namespace Orvanel

namespace Orvanel {
namespace {

// A language made from its installed folder carries its label format and its
// user dictionary.
TEST(FrontEnds, LanguagesFromTheirFoldersCarryTheirLabelBuilderAndUserDictionary) {
    // The user dictionary path "/nowhere/dicts" need not exist for get_user_dictionary to return
    // non-null.
    auto files = georgian_files();
    files["labelling.xml"] = "<labelling><format><p name=\"name\"/></format></labelling>";
    loaded l(files);
    ASSERT_TRUE(l.lang);
    EXPECT_NE(l.lang->get_label_builder(), nullptr);
    EXPECT_NE(l.lang->get_user_dictionary(), nullptr);

    auto without = georgian_files();
    test::front_end_folder folder(test::built_in_language("Georgian"), without);
    // labelling.xml comes from the base files, so it is removed after the folder is written.
    // Removing it this way shows that creation then fails with io::open_error.
    std::filesystem::remove(folder.path() + "/labelling.xml");
    EXPECT_THROW(georgian_info(folder.path(), "/nowhere/dicts").create_instance(), io::open_error);
}

}  // namespace
}  // namespace Orvanel
