/*
 * Tests the Brazilian Portuguese front end on small hand-built language files. Words are
 * transcribed through the general lexicon or, when marked "lseq", the letter-sequence lexicon, and
 * postprocessing marks some one-letter words for spelling. Homograph tags from homographs.fst
 * change the last stressed vowel of each word of a phrase, and question words are stressed in
 * wh-questions. portuguese_files builds the files, loaded builds the language from them, and
 * segment_names reads the segments back from "SylStructure".
 */
#include "languages/brazilian_portuguese.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"
#include "support/phoneme_xml.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::words_of;

// Without homographs.fst, homograph resolution does nothing, even for an utterance with no
// phrases.
test::language_file_set portuguese_files(bool homographs = true) {
    std::vector<test::xml_attributes> phonemes;
    // "ee" and "oo" are the forms tags switch to and from: H2 turns a stressed "e" into "ee", H1
    // turns "oo" into "o", H0 leaves a vowel as it is.
    for (const char* vowel : {"a", "e", "ee", "o", "oo"}) phonemes.push_back({{"name", vowel}, {"vc", "+"}});
    for (const char* consonant : {"s", "d", "b", "l", "k", "m", "pau"})
        phonemes.push_back({{"name", consonant}, {"vc", "-"}});
    // "se" is in both lexicons, so the output shows which one was used: "s e" from g2p, "L.s L.e"
    // from lseq.
    test::language_file_set files = {
        {"g2p.fst", test::word_fst({{"se", "s e"}})},
        {"lseq.fst", test::word_fst({{"se", "L.s L.e"}})},
        {"phonemes.xml", test::phoneme_xml(phonemes)},
    };
    if (homographs)
        files["homographs.fst"] = test::lexicon_fst({
            {"sede", "H2"},
            {"sedes", "H2"},
            {"bolo", "H1"},
            {"sa", "H2"},
            {"de", "H0"},
            {"de sede", "H0 H2"},
            {"de de", "H0 H2 H1"},
            {"sede de", "H2"},
        });
    return files;
}

struct loaded : test::loaded_front_end<brazilian_portuguese_info, brazilian_portuguese> {
    explicit loaded(const test::language_file_set& files) : loaded_front_end(test::built_in_language("Brazilian-Portuguese"), files) {}
};

// The segment names of every word in "SylStructure", blank-separated per word.
std::vector<std::string> segment_names(utterance& utt) {
    std::vector<std::string> words;
    for (const item* w = utt.get_relation("SylStructure").head(); w; w = w->next()) {
        std::string names;
        for (const item* s = w->first_child(); s; s = s->next())
            for (const item* p = s->first_child(); p; p = p->next()) names += (names.empty() ? "" : " ") + p->get_name();
        words.push_back(names);
    }
    return words;
}

TEST(BrazilianPortuguese, TranscriptionSpellsWordsMarkedLseq) {
    loaded l(portuguese_files());
    utterance utt;
    item& word = test::add_token_word(utt, "se");
    EXPECT_EQ(l.lang->transcribe_word(word), words_of("s e"));
    // Setting "lseq" to false still selects the letter-sequence lexicon; having the feature at all
    // is what counts.
    word.set("lseq", false);
    EXPECT_EQ(l.lang->transcribe_word(word), words_of("L.s L.e"));
    // A word found in neither lexicon gives an empty transcription.
    word.set("name", "es");
    EXPECT_TRUE(l.lang->transcribe_word(word).empty());
}

TEST(BrazilianPortuguese, OneLetterWordsEndingAPhraseAreSpelled) {
    loaded l(portuguese_files());
    struct row {
        std::vector<std::string> phrase;
        std::size_t index;
        bool one_letter, spelled;
    };
    // A lone "x" is spelled, a phrase-final "x" after "vi" is not, while a phrase-final "e" or "o"
    // is; a word that is not last in its phrase is never spelled.
    const std::vector<row> rows = {
        {{"x"}, 0, true, true},
        {{"x"}, 0, false, false},
        {{"vi", "x"}, 1, true, false},
        {{"vi", "e"}, 1, true, true},
        {{"vi", "o"}, 1, true, true},
        {{"e", "vi"}, 0, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.phrase.back() + std::to_string(r.index));
        utterance utt;
        item& phrase = utt.add_relation("Phrase").append();
        std::vector<item*> words;
        for (const auto& name : r.phrase) {
            item& word = test::add_token_word(utt, name);
            phrase.append_child(word);
            words.push_back(&word);
        }
        item& word = *words[r.index];
        // The "one-letter" flag sits on the token, the word's parent in "TokStructure".
        if (r.one_letter) word.get_in_relation("TokStructure").get_parent().set("one-letter", true);
        l.lang->postprocess_word(word);
        EXPECT_EQ(word.has_feature("lseq"), r.spelled);
        if (r.spelled) {
            EXPECT_EQ(word.get("gpos").as<std::string>(), "content");
            EXPECT_TRUE(word.get("lseq").as<bool>());
        }
    }
    utterance utt;
    item& outside = test::add_token_word(utt, "x");
    // A word outside every phrase has no "Phrase" item to check, and the lookup throws
    // item_not_found.
    EXPECT_THROW(l.lang->postprocess_word(outside), item_not_found);
}

TEST(BrazilianPortuguese, HomographsRetuneTheLastStressedVowel) {
    loaded l(portuguese_files());
    struct row {
        std::string description;
        std::vector<std::string> expected;
    };
    // The description lists words as "name:syllables", with "." between segments, "-" between
    // syllables and "'" marking a stressed syllable; "de sede" is tagged "H0 H2", so only the last
    // stressed "e" of "sede" becomes "ee".
    const std::vector<row> rows = {
        {"sede:s.e'-d.e", {"s ee d e"}},
        // Of two stressed syllables the later one counts.
        {"sedes:s.e'-d.e'-s", {"s e d ee s"}},
        {"bolo:b.oo'-l.o", {"b o l o"}},
        {"sa:s.a'", {"s a"}},
        {"de:d.e'", {"d e"}},
        {"de:d.e' sede:s.e-d.e'", {"d e", "s e d ee"}},
        // A word without a stressed syllable is left alone.
        {"sede:s.e-d.e", {"s e d e"}},
        {"de:d.e' | sede:s.e'-d.o", {"d e", "s ee d o"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description);
        // With "|" between them, the two words are tagged as "de" and "sede" alone, not as the
        // pair "de sede".
        auto utt = test::make_speech_utterance(r.description, l.lang);
        l.lang->apply_post_lexical_rules(*utt);
        EXPECT_EQ(segment_names(*utt), r.expected);
    }
}

TEST(BrazilianPortuguese, HomographFailures) {
    loaded l(portuguese_files());
    struct row {
        std::string description;
        std::vector<std::string> after;
        bool out_of_range;
    };
    // The segments are checked after each failure to show what was changed before the throw: in
    // the second row "sede" is already retuned when its partner lacks a tag.
    const std::vector<row> rows = {
        // Rejected phrase: no tags.
        {"bolo:b.oo' de:d.e'", {"b oo", "d e"}, false},
        // One tag for two words: the first word is retuned, the second has none.
        {"sede:s.e' de:d.e'", {"s ee", "d e"}, false},
        // Three tags for two words.
        {"de:d.e' de:d.e'", {"d e", "d e"}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description);
        auto utt = test::make_speech_utterance(r.description, l.lang);
        if (r.out_of_range) {
            try {
                l.lang->resolve_homographs(*utt);
                ADD_FAILURE() << "no error";
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "No more items");
            }
        } else {
            EXPECT_THROW(l.lang->resolve_homographs(*utt), feature_not_found);
        }
        EXPECT_EQ(segment_names(*utt), r.after);
    }
    utterance no_phrases;
    // With homographs.fst loaded, a missing "Phrase" relation throws.
    EXPECT_THROW(l.lang->resolve_homographs(no_phrases), relation_not_found);
    loaded plain(portuguese_files(false));
    EXPECT_NO_THROW(plain.lang->resolve_homographs(no_phrases));
}

TEST(BrazilianPortuguese, QuestionWordsAreStressedInWhQuestions) {
    loaded l(portuguese_files(false));
    struct row {
        std::string type, gpos, name;
        std::string first_stress;
    };
    // Only a "whq" utterance, a word whose gpos is "whw" and a name such as "como" or "que" (not
    // "quem") stress the first syllable; the last syllable keeps its stress in every row.
    const std::vector<row> rows = {
        {"whq", "whw", "como", "1"}, {"whq", "whw", "que", "1"},  {"whq", "content", "como", "0"},
        {"s", "whw", "como", "0"},   {"whq", "whw", "quem", "0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type + r.gpos + r.name);
        auto utt = test::make_speech_utterance(r.name + ":k.o-m.o'", l.lang);
        utt->set_type(r.type);
        item& word = *utt->get_relation("SylStructure").head();
        word.set("gpos", r.gpos);
        l.lang->apply_post_lexical_rules(*utt);
        EXPECT_EQ(word.get_first_child().get("stress").as<std::string>(), r.first_stress);
        EXPECT_EQ(word.get_last_child().get("stress").as<std::string>(), "1");
    }
    auto utt = test::make_speech_utterance("como:k.o-m.o'", l.lang);
    utt->set_type("whq");
    // Called directly on a word that has no "gpos" feature, the function throws feature_not_found.
    EXPECT_THROW(stress_question_words(*utt), feature_not_found);
}

}  // namespace
}  // namespace Orvanel
