/*
 * Tests esperanto. make_word_items lower-cases text with downcase.fst, then turns letter pairs
 * such as 'c x' into 'ĉ' with untranslit.fst. make_letter_sequence_items spells the
 * untransliterated letters through spell.fst. Transcription uses g2p.fst whatever 'lseq' says,
 * stress lands on the penultimate syllable, and loading needs g2p.fst and untranslit.fst.
 */
#include "languages/esperanto.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::words_of;

// untranslit.fst and spell.fst are lexicons over separate letter symbols: 'c x b a' becomes 'ĉ b
// a', and spell.fst names only 'ĉ' and 'b'.
test::language_file_set esperanto_files() {
    return {
        // Lower-cases C and A and knows no other capital.
        {"downcase.fst", test::fst_bytes("symbols: C A c a x b\nfinal: 0\n0 -> 0 C:c\n0 -> 0 A:a\n0 -> 0 c:c\n"
                                         "0 -> 0 a:a\n0 -> 0 x:x\n0 -> 0 b:b\n")},
        {"untranslit.fst", test::lexicon_fst({{"c x a", "ĉ a"}, {"c x b a", "ĉ b a"}, {"a", "a"}})},
        {"spell.fst", test::lexicon_fst({{"ĉ", "ĉo"}, {"b", "bo bo"}})},
        {"g2p.fst", test::word_fst({{"ĉa", "tS a"}})},
    };
}

struct loaded : test::loaded_front_end<esperanto_info, esperanto> {
    loaded() : loaded_front_end(test::built_in_language("Esperanto"), esperanto_files()) {}
};

std::vector<std::string> child_names(const item& parent) {
    std::vector<std::string> names;
    for (const item* c = parent.first_child(); c; c = c->next()) names.push_back(c->get_name());
    return names;
}

// Spelling adds words only for letters spell.fst knows: 'a' adds none, 'b' adds two. Text rejected
// by either transducer still makes one word, with an empty name, and nothing to spell. No word
// gets 'cname', and no spelled word gets 'lseq'.
TEST(Esperanto, WordsAreUntransliterated) {
    loaded l;
    struct row {
        std::string text;
        std::vector<std::string> words, letter_words;
    };
    const std::vector<row> rows = {
        {"Cxa", {"ĉa"}, {"ĉo"}},
        {"cxba", {"ĉba"}, {"ĉo", "bo", "bo"}},
        // Rejected by untranslit.fst, and by downcase.fst.
        {"cb", {""}, {}},
        {"Q", {""}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        utterance utt;
        item& token = utt.add_relation("TokStructure").append();
        l.lang->make_word_items(token, r.text);
        EXPECT_EQ(child_names(token), r.words);
        EXPECT_FALSE(token.get_first_child().has_feature("cname"));
        item& spelled = utt.add_relation("TokStructure").append();
        l.lang->make_letter_sequence_items(spelled, r.text);
        EXPECT_EQ(child_names(spelled), r.letter_words);
        for (const item* c = spelled.first_child(); c; c = c->next()) EXPECT_FALSE(c->has_feature("lseq"));
    }
}

// A word with 'lseq' set to true still goes to g2p.fst, and a name g2p.fst rejects gives no
// phonemes.
TEST(Esperanto, TranscriptionIgnoresLseq) {
    loaded l;
    utterance utt;
    item& word = test::add_token_word(utt, "ĉa");
    word.set("lseq", true);
    EXPECT_EQ(l.lang->transcribe_word(word), words_of("tS a"));
    word.set("name", "aĉ");
    EXPECT_TRUE(l.lang->transcribe_word(word).empty());
}

// One syllable is stressed alone, two stress the first, three stress the middle.
TEST(Esperanto, StressFallsOnThePenultimateSyllable) {
    loaded l;
    auto utt = test::make_speech_utterance("a:a b:b-a c:b-a-b", l.lang);
    l.lang->apply_post_lexical_rules(*utt);
    std::vector<std::string> stresses;
    for (const item* w = utt->get_relation("SylStructure").head(); w; w = w->next()) {
        std::string s;
        for (const item* syl = w->first_child(); syl; syl = syl->next()) s += syl->get("stress").as<std::string>();
        stresses.push_back(s);
    }
    EXPECT_EQ(stresses, (std::vector<std::string>{"1", "10", "010"}));

    // A word without syllables stops the pass; the words before keep their stress.
    auto broken = test::make_speech_utterance("b:b-a", l.lang);
    // This extra SylStructure item has no syllables, and the pass throws on it after stressing the
    // word before it.
    broken->get_relation("SylStructure").append().set("name", "x");
    EXPECT_THROW(l.lang->apply_post_lexical_rules(*broken), item_not_found);
    EXPECT_EQ(broken->get_relation("SylStructure").head()->get_first_child().get("stress").as<std::string>(), "1");
    utterance empty;
    EXPECT_THROW(l.lang->apply_post_lexical_rules(empty), relation_not_found);
}

TEST(Esperanto, BothTransducersAreRequired) {
    for (const char* file : {"g2p.fst", "untranslit.fst"}) {
        SCOPED_TRACE(file);
        test::language_file_set files = esperanto_files();
        files.erase(file);
        test::front_end_folder folder(test::built_in_language("Esperanto"), files);
        EXPECT_THROW(esperanto_info(folder.path(), "/nowhere").create_instance(), io::open_error);
    }
}

}  // namespace
}  // namespace Orvanel
