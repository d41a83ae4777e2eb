/*
 * Checks the word, phrase and utterance label features. check_rows compares each feature's printed
 * values on every segment with a row, and check_failures compares the messages features raise. The
 * shared speech utterance has two phrases with a pause between them. Other tests build bare
 * utterances, or add a TokStructure relation, or set an utterance's type and voice, to reach the
 * question and type features. listing_voice is a voice stub whose listed types decide what
 * utt_type prints.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "label_fixture.hpp"

namespace Orvanel {
namespace {

using test::check_failures;
using test::check_rows;
using test::label_feature;
using test::nth;
using test::segment_values;

// Phrase "w0 w1 w2" (content, func, content), a pause, phrase "w3" (func).
// Syllables: w0 = b a; w1 = c o, d a; w2 = t o; w3 = b o. The last syllable of
// the first phrase ends in the tone "L-L%".
struct speech {
    speech() {
        // The segments are b a c o d a t o pau b o. The pause is segment 8; it sits between the
        // phrases and belongs to no word.
        utt = test::make_speech_utterance("w0:b.a w1:c.o-d.a w2:t.o | pau w3:b.o", l.lang);
        const char* classes[] = {"content", "func", "content", "func"};
        const char* clitics[] = {"c0", "c1", "c2", "c3"};
        for (int i = 0; i < 4; ++i) {
            // make_speech_utterance leaves gpos and clitic unset, as the Failures test shows, so
            // each word gets them here by index.
            nth(utt->get_relation("Word"), i).set("gpos", classes[i]);
            nth(utt->get_relation("Word"), i).set("clitic", clitics[i]);
        }
        // Syllable 3 is t o, the last syllable of the first phrase.
        nth(utt->get_relation("Syllable"), 3).set("endtone", "L-L%");
    }
    test::loaded_language l{test::label_language_files()};
    std::unique_ptr<utterance> utt;
};

TEST(WordPhraseAndUtteranceFeatures, TheSegmentsWordAndItsPlaceInThePhrase) {
    // Word features print x on the pause. The distances step over the function word: w2 lies two
    // words after w0, and w0 two words before w2. A distance with nothing found prints 0.
    // word_break is 3 for w2, which ends the phrase, and 4 for w3, which ends the utterance.
    speech s;
    check_rows(*s.utt, {
                           {"word_gpos", "content content func func func func content content x func func"},
                           {"word_clitic", "c0 c0 c1 c1 c1 c1 c2 c2 x c3 c3"},
                           {"word_break", "1 1 1 1 1 1 3 3 x 4 4"},
                           {"num_syls_in_word", "1 1 2 2 2 2 1 1 x 1 1"},
                           {"word_pos_in_phrase_fw", "1 1 2 2 2 2 3 3 x 1 1"},
                           {"word_pos_in_phrase_bw", "3 3 2 2 2 2 1 1 x 1 1"},
                           {"num_content_words_in_phrase_before_this_word", "1 1 2 2 2 2 2 2 x 1 1"},
                           {"num_content_words_in_phrase_after_this_word", "1 1 1 1 1 1 0 0 x 0 0"},
                           {"dist_to_prev_content_word_in_phrase", "0 0 1 1 1 1 2 2 x 0 0"},
                           {"dist_to_next_content_word_in_phrase", "2 2 1 1 1 1 0 0 x 0 0"},
                       });
}

TEST(WordPhraseAndUtteranceFeatures, NeighbouringWordsAcrossPhrasesAndPauses) {
    // The pause reads the last word of the first phrase and the first word of the second, so
    // neighbour lookups cross both the pause and the phrase edge. The first word's previous word
    // and the last word's next word print 0, not x.
    speech s;
    check_rows(*s.utt, {
                           {"prev_word_gpos", "0 0 content content content content func func content content content"},
                           {"next_word_gpos", "func func content content content content func func func 0 0"},
                           {"prev_word_clitic", "0 0 c0 c0 c0 c0 c1 c1 c2 c2 c2"},
                           {"next_word_clitic", "c1 c1 c2 c2 c2 c2 c3 c3 c3 0 0"},
                           {"num_syls_in_prev_word", "0 0 1 1 1 1 2 2 1 1 1"},
                           {"num_syls_in_next_word", "2 2 1 1 1 1 1 1 1 0 0"},
                           {"next_word_break", "1 1 3 3 3 3 4 4 4 0 0"},
                       });
}

TEST(WordPhraseAndUtteranceFeatures, PhrasesAndTheUtterance) {
    // phrase_end_tone is w2's endtone L-L% for the first phrase, NONE for the second (its last
    // syllable has none), and 0 on the pause. The pause has no phrase of its own. It counts the
    // first phrase as previous (4 syllables, 3 words) and the second as next. The utterance totals
    // reach every segment.
    speech s;
    check_rows(*s.utt, {
                           {"num_syls_in_phrase", "4 4 4 4 4 4 4 4 x 1 1"},
                           {"num_words_in_phrase", "3 3 3 3 3 3 3 3 x 1 1"},
                           {"phrase_pos_in_utt_fw", "1 1 1 1 1 1 1 1 x 2 2"},
                           {"phrase_pos_in_utt_bw", "2 2 2 2 2 2 2 2 x 1 1"},
                           {"phrase_end_tone", "L-L% L-L% L-L% L-L% L-L% L-L% L-L% L-L% 0 NONE NONE"},
                           {"num_syls_in_prev_phrase", "0 0 0 0 0 0 0 0 4 4 4"},
                           {"num_words_in_prev_phrase", "0 0 0 0 0 0 0 0 3 3 3"},
                           {"num_syls_in_next_phrase", "1 1 1 1 1 1 1 1 1 0 0"},
                           {"num_words_in_next_phrase", "1 1 1 1 1 1 1 1 1 0 0"},
                           {"num_syls_in_utt", "5 5 5 5 5 5 5 5 5 5 5"},
                           {"num_words_in_utt", "4 4 4 4 4 4 4 4 4 4 4"},
                           {"num_phrases_in_utt", "2 2 2 2 2 2 2 2 2 2 2"},
                       });
}

TEST(WordPhraseAndUtteranceFeatures, Failures) {
    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("w:b.a v:a", l.lang);
    // An unsigned gpos on w1 raises std::bad_cast when the content-word distance from w0 reads it
    // as text.
    nth(utt->get_relation("Word"), 1).set("gpos", 3u);
    item& outside = utt->get_relation("Segment").append();
    outside.set("name", "b");
    const item& first = nth(utt->get_relation("Segment"), 0);
    const std::vector<test::failure_row> rows = {
        {"word_gpos", &first, "Feature function not found: gpos"},
        {"word_clitic", &first, "Feature function not found: clitic"},
        {"dist_to_next_content_word_in_phrase", &first, "std::bad_cast"},
        {"word_gpos", &outside, "Item not found"},
        {"phrase_pos_in_utt_fw", &outside, "Item not found"},
        {"dist_to_prev_content_word_in_phrase", &outside, "Item not found"},
    };
    check_failures(rows);
    // w has no previous word, so prev_word_gpos gives 0 instead of raising. phrase_end_tone gives
    // NONE even on a segment with no syllable.
    EXPECT_EQ(label_feature("prev_word_gpos").eval(first).as<std::string>(), "0");
    EXPECT_EQ(label_feature("phrase_end_tone").eval(outside).as<std::string>(), "NONE");

    // This bare utterance holds only a Segment relation, and each utterance feature names the
    // relation it fails to find. Once empty Word and Phrase relations exist, utt_is_question finds
    // no word item, while the phrase count is simply 0.
    utterance bare(l.lang);
    bare.add_relation("Segment").append().set("name", "pau");
    const item& pause = nth(bare.get_relation("Segment"), 0);
    EXPECT_EQ(test::failure_of(label_feature("num_syls_in_utt"), pause), "Relation not found: Syllable");
    EXPECT_EQ(test::failure_of(label_feature("utt_is_question"), pause), "Relation not found: Word");
    bare.add_relation("Word");
    bare.add_relation("Phrase");
    EXPECT_EQ(test::failure_of(label_feature("utt_is_question"), pause), "Item not found");
    EXPECT_EQ(label_feature("num_phrases_in_utt").eval(pause).as<unsigned>(), 0u);
}

// The words sit under tokens in "TokStructure", the tokens under sentence parts.
TEST(WordPhraseAndUtteranceFeatures, AQuestionMarkCountsOnlyAfterTheLastWordsTokenUnderTheSameParent) {
    struct question_row {
        const char* what;
        const char* tokens;  // "(...)" groups of a sentence part; "W" is the token of the last word
        const char* expected;
    };
    // The feature is 1 when a ? token follows the last word's token under the same sentence part,
    // however many tokens lie between, as in (W . ?). A ? before that token, or in another part,
    // gives 0.
    const std::vector<question_row> rows = {
        {"a question mark follows", "(a W ?)", "1"},
        {"a later full stop, then a question mark", "(W . ?)", "1"},
        {"nothing follows", "(a ? W)", "0"},
        {"the question mark ends an earlier part", "(a ?) (W)", "0"},
        {"the question mark is in a later part", "(W) (?)", "0"},
    };
    test::loaded_language l{test::label_language_files()};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto utt = test::make_speech_utterance("w:a", l.lang);
        relation& tokens = utt->add_relation("TokStructure");
        // part stays null until the first '(', so every tokens string begins with one. 'W' adds a
        // token whose child is the utterance's word item; any other character adds a token named
        // by that character.
        item* part = nullptr;
        for (const char* c = r.tokens; *c; ++c) {
            if (*c == '(') part = &tokens.append();
            else if (*c == ' ' || *c == ')') continue;
            else if (*c == 'W') part->append_child().append_child(nth(utt->get_relation("Word"), 0));
            else part->append_child().set("name", std::string(1, *c));
        }
        EXPECT_EQ(segment_values(label_feature("utt_is_question"), *utt), r.expected);
    }
    // Without a TokStructure relation the feature raises Item not found, not a relation error.
    auto no_tokens = test::make_speech_utterance("w:a", l.lang);
    EXPECT_EQ(test::failure_of(label_feature("utt_is_question"), nth(no_tokens->get_relation("Segment"), 0)),
              "Item not found");
}

class listing_voice : public utterance_voice {
public:
    explicit listing_voice(std::set<std::string> types) : types_(std::move(types)) {}
    // Answers by membership in the set given to the constructor.
    bool lists_utterance_type(const std::string& type) const override { return types_.count(type) != 0; }

private:
    std::set<std::string> types_;
};

TEST(WordPhraseAndUtteranceFeatures, TheUtteranceTypePassesWhenTheVoiceListsIt) {
    struct type_row {
        const char* type;
        std::shared_ptr<utterance_voice> voice;
        const char* expected;
    };
    const auto listing_q = std::make_shared<listing_voice>(std::set<std::string>{"q"});
    const auto listing_none = std::make_shared<listing_voice>(std::set<std::string>{});
    // Without a voice the type passes unchanged, even e. With a voice, a type the voice lists
    // passes, and any other type becomes s.
    const std::vector<type_row> rows = {
        {"s", nullptr, "s"},   {"s", listing_none, "s"}, {"q", listing_q, "q"},
        {"e", listing_q, "s"}, {"q", listing_none, "s"}, {"e", nullptr, "e"},
    };
    test::loaded_language l{test::label_language_files()};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.type) + (r.voice ? " with a voice" : " without a voice"));
        // The pause prints the same type as the word's segment, so each expected value appears
        // twice.
        auto utt = test::make_speech_utterance("w:a pau", l.lang);
        utt->set_type(r.type);
        utt->set_voice(r.voice);
        EXPECT_EQ(segment_values(label_feature("utt_type"), *utt), std::string(r.expected) + " " + r.expected);
    }
}

}  // namespace
}  // namespace Orvanel
