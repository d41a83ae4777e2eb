/*
 * Tests the Ukrainian front end, whose words are transcribed in the context of their phrase. The
 * transcription test shows which source stresses a word: lseq.fst for a lone one-letter word or a
 * word with the lseq feature, then stress_marks.fst, stress.fst, and the stress automaton in
 * stress.fsm. The stressed form from any of these must then be known to g2p.fst. Other tests cover
 * failures, untransliteration of tokens, stressing of monosyllables after the lexicon, and which
 * files must exist.
 */
#include "languages/ukrainian.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"
#include "support/fsm_writer.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::words_of;

// g2p.fst keys mark stress with a capital vowel or a following "+", and outputs show it as a
// capital or "1". In stress.fsm, "#" marks a word edge.
test::language_file_set ukrainian_files() {
    return {
        {"g2p.fst", test::lexicon_fst({
                        {"к О т", "k O t"},
                        {"м о л о к О", "m o l o k O"},
                        {"м о л о к о", "m o l o k o"},
                        {"с и р", "s i r"},
                        {"к", "k"},
                        {"м у+ к а", "m u1 k a"},
                        {"в о д а+", "v o d a1"},
                    })},
        {"lseq.fst", test::word_fst({{"к", "L.k"}, {"кот", "L.k L.o L.t"}})},
        {"untranslit.fst", test::word_fst({{"cat", "к а т"}})},
        {"stress.fst", test::word_fst({{"вода", "в о д а+"}})},
        {"stress_marks.fst", test::word_fst({{"мука", "м у+ к а"}})},
        {"stress.fsm", test::write_fsm(test::build_fsm({{U"#ко", 2}, {U"мо", 1}, {U"ко", 1}, {U"от#", 9}})).bytes()},
    };
}

struct loaded : test::loaded_front_end<ukrainian_info, ukrainian> {
    explicit loaded(const test::language_file_set& files = ukrainian_files()) : loaded_front_end(test::built_in_language("Ukrainian"), files) {}
};

// The words of one phrase; returns the word of the given index.
item& phrase_word(utterance& utt, const std::vector<std::string>& names, std::size_t index) {
    item& phrase = utt.add_relation("Phrase").append();
    std::vector<item*> words;
    for (const auto& name : names) words.push_back(&phrase.append_child(test::add_token_word(utt, name)));
    return *words.at(index);
}

TEST(Ukrainian, TranscriptionTakesTheFirstStressSource) {
    loaded l;
    struct row {
        std::vector<std::string> phrase;
        std::size_t index;
        bool lseq;
        std::vector<std::string> expected;
    };
    // "к" alone in its phrase is spelled by lseq.fst, but beside "сир" it goes to g2p.fst. The
    // lseq feature, even set to false, spells "кот".
    const std::vector<row> rows = {
        {{"к"}, 0, false, words_of("L.k")},
        {{"к", "сир"}, 0, false, words_of("k")},
        {{"кот", "сир"}, 0, true, words_of("L.k L.o L.t")},
        {{"мука"}, 0, false, words_of("m u1 k a")},
        {{"вода"}, 0, false, words_of("v o d a1")},
        // The automaton: "#ко" puts the stress on о; of two matches the later decides.
        {{"кот"}, 0, false, words_of("k O t")},
        {{"молоко"}, 0, false, words_of("m o l o k O")},
        {{"сир"}, 0, false, words_of("s i r")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.phrase.at(r.index));
        utterance utt;
        item& word = phrase_word(utt, r.phrase, r.index);
        if (r.lseq) word.set("lseq", false);
        EXPECT_EQ(l.lang->transcribe_word(word), r.expected);
    }
    // Without "stress_marks.fst" the word goes on to the later sources.
    test::language_file_set files = ukrainian_files();
    // Only stress_marks.fst stresses "мука", and g2p.fst knows only the marked form, so the
    // unmarked word gives no phones.
    files.erase("stress_marks.fst");
    loaded plain(files);
    utterance utt;
    EXPECT_TRUE(plain.lang->transcribe_word(phrase_word(utt, {"мука"}, 0)).empty());
}

TEST(Ukrainian, TranscriptionFailures) {
    loaded l;
    utterance utt;
    // "от#" points past the end of the word.
    EXPECT_THROW(l.lang->transcribe_word(phrase_word(utt, {"дот"}, 0)), std::out_of_range);
    // A word with no Phrase parent throws item_not_found.
    EXPECT_THROW(l.lang->transcribe_word(test::add_token_word(utt, "кот")), item_not_found);
    // A word inside a phrase but without a name throws feature_not_found.
    item& nameless = utt.add_relation("Phrase").append().append_child();
    EXPECT_THROW(l.lang->transcribe_word(nameless), feature_not_found);
}

TEST(Ukrainian, TokensGiveOneUntransliteratedWord) {
    loaded l;
    // Each token always becomes exactly one word. "Cat" is found as "cat" and untransliterated to
    // "кат", while "dog", unknown to untranslit.fst, gives a word with an empty name.
    for (const auto& [text, name] : std::vector<std::pair<std::string, std::string>>{{"Cat", "кат"}, {"dog", ""}}) {
        SCOPED_TRACE(text);
        utterance utt;
        item& token = utt.add_relation("TokStructure").append();
        l.lang->make_word_items(token, text);
        ASSERT_EQ(token.first_child(), token.last_child());
        EXPECT_EQ(token.get_first_child().get_name(), name);
    }
}

TEST(Ukrainian, PostLexicalRulesStressMonosyllables) {
    loaded l;
    auto utt = test::make_speech_utterance("ab:a.b bab:b.a-b bb:b.b", l.lang);
    l.lang->apply_post_lexical_rules(*utt);
    std::string stresses;
    for (const item* w = utt->get_relation("SylStructure").head(); w; w = w->next())
        for (const item* s = w->first_child(); s; s = s->next()) stresses += s->get("stress").as<std::string>();
    // "ab" is one syllable and gets stress "1". Both syllables of "bab" stay "0", as does the one
    // syllable of "bb", which has no vowel, giving "1000".
    EXPECT_EQ(stresses, "1000");
}

// stress_marks.fst is the only optional file. stress.fsm must also parse, so broken content throws
// file_format_error.
TEST(Ukrainian, EveryFileButTheStressMarksIsRequired) {
    for (const char* file : {"g2p.fst", "untranslit.fst", "lseq.fst", "stress.fst", "stress.fsm"}) {
        SCOPED_TRACE(file);
        test::language_file_set files = ukrainian_files();
        files.erase(file);
        test::front_end_folder folder(test::built_in_language("Ukrainian"), files);
        test::expect_unable_to_open([&] { ukrainian_info(folder.path(), "/nowhere").create_instance(); }, folder.path(), file);
    }
    test::language_file_set files = ukrainian_files();
    files["stress.fsm"] = "broken";
    test::front_end_folder folder(test::built_in_language("Ukrainian"), files);
    EXPECT_THROW(ukrainian_info(folder.path(), "/nowhere").create_instance(), file_format_error);
}

}  // namespace
}  // namespace Orvanel
