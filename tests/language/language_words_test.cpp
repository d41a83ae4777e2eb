/*
 * Tests how a test language creates word items under a token. make_word_items makes a plain word,
 * make_letter_sequence_items makes a spelled-out sequence, and make_character_items reads one
 * character out by its name plus the token's spelling tags. The last test covers how invalid UTF-8
 * is reported. Each test adds one token to "TokStructure", calls a maker and inspects the children
 * it added.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <utf8.h>

#include "core/utterance.hpp"
#include "language/language.hpp"
#include "support/language_files.hpp"
#include "support/temp_folder.hpp"
#include "test_language.hpp"

namespace Orvanel {
namespace {

using test::base_language_files;
using test::fst_bytes;
using test::language_file_set;
using test::temp_folder;
using test::test_language;
using test::test_language_info;
using loaded = test::loaded_language;

TEST(LanguageWords, AWordKeepsItsTextAsCnameAndItsLowerCasedFormAsName) {
    struct row {
        bool with_norm;
        std::string text;
        std::string cname;
        std::string name;
    };
    // "ABc" keeps its text as cname and gets "abc" as name. In the Cyrillic row, name keeps the
    // capital, so with the base files the lower-casing does not change that letter.
    const std::vector<row> rows = {
        {false, "ABc", "ABc", "abc"},
        {false, "Дом", "Дом", "Дом"},
        {true, "xB", "AB", "ab"},   // "x" normalises to "A"
        {true, "yB", "", ""},       // the normalisation rejects "y": both texts empty
    };
    language_file_set files = base_language_files();
    loaded plain(files);
    // "y" leads to state 1, which is not final, so any text containing y is rejected. This
    // language is loaded after the plain one, from the same files plus norm.fst.
    files["norm.fst"] = fst_bytes("symbols: x y A\nfinal: 0\n0 -> 0 *:*\n0 -> 0 x:A\n0 -> 1 y:y\n");
    loaded normalising(files);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        utterance utt;
        item& token = utt.add_relation("TokStructure").append();
        (r.with_norm ? normalising : plain).lang->make_word_items(token, r.text);
        // Exactly one word must be made for each text.
        ASSERT_EQ(token.first_child(), token.last_child());
        const item& word = token.get_first_child();
        EXPECT_EQ(word.get("cname").as<std::string>(), r.cname);
        EXPECT_EQ(word.get("name").as<std::string>(), r.name);
        EXPECT_FALSE(word.has_feature("lseq"));
    }
}

TEST(LanguageWords, ALetterSequenceMarksOnlyTheWordItAppends) {
    loaded l(base_language_files());
    utterance utt;
    item& token = utt.add_relation("TokStructure").append();
    l.lang->make_word_items(token, "AB");
    l.lang->make_letter_sequence_items(token, "CA");
    EXPECT_EQ(test::child_names(token), (std::vector<std::string>{"ab", "ca"}));
    EXPECT_FALSE(token.get_first_child().has_feature("lseq"));
    // Both names are lower-cased. Only the word made by make_letter_sequence_items is marked with
    // lseq.
    EXPECT_TRUE(token.get_last_child().get("lseq").as<bool>());
}

TEST(LanguageWords, ACharacterIsSpelledByItsNameAndTheTokensTags) {
    struct row {
        std::string text;
        std::vector<std::string> token_tags;
        std::vector<std::string> spelled;  // empty: the spelling is rejected
    };
    // Characters named in the base files are replaced by their names; any other text is kept
    // whole. A token feature "tag_X" adds X only when X is in spell.tags. "t2,t1" is read into a
    // set, so the tags come out as t1 and then t2.
    const std::vector<row> rows = {
        {" ", {}, {"sp"}},
        {"\t", {}, {"tab"}},
        {"\n", {}, {"nl"}},
        {"\r", {}, {"cr"}},
        {"\xC2\xA0", {}, {"nbsp"}},
        {"%", {}, {"%"}},
        {"ab", {}, {"ab"}},                   // a character without a name: the whole text
        {" x", {}, {"sp"}},                   // only the first code point is named
        {" ", {"tag_t2"}, {"sp", "t2"}},
        {"%", {"tag_t2", "tag_t1"}, {"%", "t1", "t2"}},  // in the setting's order
        {"%", {"tag_t3"}, {"%"}},             // not a spelling tag
        {"?", {}, {}},                        // rejected by the spelling transducer
    };
    language_file_set files = base_language_files();
    files["language.conf"] = "spell.tags = t2,t1\n";
    // Copies everything but "?".
    files["spell.fst"] = fst_bytes("symbols: ? %\nfinal: 0\n0 -> 0 *:*\n0 -> 0 %:%\n");
    loaded l(files);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        utterance utt;
        item& token = utt.add_relation("TokStructure").append();
        // Only the feature names matter here; the values are left empty.
        for (const auto& tag : r.token_tags) token.set(tag, "");
        // The return value is true exactly when the spelling is accepted and children are added.
        EXPECT_EQ(l.lang->make_character_items(token, r.text), !r.spelled.empty());
        EXPECT_EQ(test::child_names(token), r.spelled);
    }
}

TEST(LanguageWords, MalformedTextRaisesTheUtf8Error) {
    loaded l(base_language_files());
    utterance utt;
    item& token = utt.add_relation("TokStructure").append();
    // The byte 0xFF is not valid UTF-8 and empty text has no code point to name; both raise
    // utf8::exception. None of the failed calls leaves a child behind.
    EXPECT_THROW(l.lang->make_word_items(token, "a\xFF"), utf8::exception);
    EXPECT_THROW(l.lang->make_character_items(token, "\xFF"), utf8::exception);
    EXPECT_THROW(l.lang->make_character_items(token, ""), utf8::exception);
    EXPECT_EQ(token.first_child(), nullptr);
}

}  // namespace
}  // namespace Orvanel
