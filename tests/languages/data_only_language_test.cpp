/*
 * Exercises data_only_language: transcribe_word runs a word through a chain of transducers read
 * from its folder, and rewrite_phrase_words renames runs of plain words in each phrase. all_files
 * supplies every transducer, and loaded builds a folder, its info and an instance from a file set.
 * The tests drop or break single files to show which step made a result, which files are required
 * and which are ignored.
 */
#include "languages/data_only_language.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"

namespace Orvanel {
namespace {

using test::add_token_word;
using test::front_end_folder;
using test::language_file_set;
using test::word_fst;
using test::words_of;

using phonemes = std::vector<std::string>;

// Every transducer tags its output with its own letter, so a result shows
// which step made it.
language_file_set all_files() {
    // cg2p.fst reads what csplit.fst writes, so its keys are the split halves 'S.c S.a', not
    // letters.
    return {
        {"g2p.fst", word_fst({{"ab", "G.a G.b"}, {"bb", "G.b G.b"}, {"ca", "G.c G.a"}, {"Ab", "G.A G.b"}, {"cc", "G.c G.c"}})},
        {"lseq.fst", word_fst({{"ab", "L.a L.b"}, {"Ab", "L.A L.b"}})},
        // "ab" is rewritten to "bb" for plain words.
        {"g2g.fst", word_fst({{"ab", "b b"}})},
        {"lex.fst", word_fst({{"bb", "X.b X.b"}})},
        {"csplit.fst", word_fst({{"ca", "S.c S.a"}})},
        {"cg2p.fst", test::lexicon_fst({{"S.c S.a", "C.c C.a"}})},
        {"sl_lex.fst", word_fst({{"cc", "Y.c Y.c"}})},
    };
}

// Members are built in declaration order: folder must exist before info reads its path, and info
// before create_instance runs, so reordering them breaks construction. dynamic_pointer_cast gives
// null if the instance is of another type.
struct loaded {
    explicit loaded(const language_file_set& files, const std::string& conf = "")
        : folder(test::data_only_language("Demo"), with_conf(files, conf)),
          info(folder.path(), "/nowhere/dicts"),
          lang(std::dynamic_pointer_cast<data_only_language>(info.create_instance())) {}
    // Takes the set by value and adds language.conf only for a non-empty conf, so the default
    // leaves the file absent.
    static language_file_set with_conf(language_file_set files, const std::string& conf) {
        if (!conf.empty()) files["language.conf"] = conf;
        return files;
    }
    front_end_folder folder;
    data_only_language_info info;
    std::shared_ptr<data_only_language> lang;
};

language_file_set without(language_file_set files, const std::vector<std::string>& names) {
    for (const auto& n : names) files.erase(n);
    return files;
}

// A word with an 'lseq' feature goes to lseq.fst. Plain words of class 'word' without 'userdict'
// on their token are first rewritten by g2g.fst. lex.fst, the csplit.fst and cg2p.fst pair, and
// sl_lex.fst each win over g2p.fst, which comes last, and a word every step rejects gives no
// phonemes. The final row drops every optional file, leaving only g2p.fst and lseq.fst.
TEST(DataOnlyLanguage, TranscriptionTriesItsTransducersInOrder) {
    struct row {
        std::vector<std::string> missing;
        std::string name, pos;
        bool lseq, userdict;
        phonemes expected;
    };
    const std::vector<row> rows = {
        // g2g.fst turns "ab" into "bb", which the lexicon knows.
        {{}, "ab", "word", false, false, words_of("X.b X.b")},
        {{}, "ab", "word", true, false, words_of("L.a L.b")},
        // No rewrite for other classes or for dictionary tokens: g2p.fst reads "ab".
        {{}, "ab", "num", false, false, words_of("G.a G.b")},
        {{}, "ab", "word", false, true, words_of("G.a G.b")},
        {{}, "ca", "word", false, false, words_of("C.c C.a")},
        {{}, "cc", "word", false, false, words_of("Y.c Y.c")},
        // Rejected by every transducer.
        {{}, "ba", "word", false, false, {}},
        {{"g2g.fst"}, "ab", "word", false, false, words_of("G.a G.b")},
        // The split step needs the lexicon and both of its halves.
        {{"lex.fst"}, "ca", "word", false, false, words_of("G.c G.a")},
        {{"cg2p.fst"}, "ca", "word", false, false, words_of("G.c G.a")},
        {{"sl_lex.fst"}, "cc", "word", false, false, words_of("G.c G.c")},
        {{"g2g.fst", "lex.fst", "csplit.fst", "cg2p.fst", "sl_lex.fst"}, "bb", "num", false, false,
         words_of("G.b G.b")},
    };
    for (const auto& r : rows) {
        // Only the first missing file names the row.
        SCOPED_TRACE(r.name + " " + r.pos + (r.missing.empty() ? "" : " without " + r.missing.front()));
        loaded l(without(all_files(), r.missing));
        utterance utt;
        item& word = add_token_word(utt, r.name, r.pos);
        // Only the presence of 'lseq' matters: it is set to false here and still sends the word to
        // lseq.fst.
        if (r.lseq) word.set("lseq", false);
        // 'userdict' is read from the word's token, its parent in TokStructure.
        if (r.userdict) word.get_in_relation("TokStructure").get_parent().set("userdict", "1");
        EXPECT_EQ(l.lang->transcribe_word(word), r.expected);
    }
}

// Without 'g2p.case' the name 'ab' is used, rewritten to 'bb' and found in lex.fst. With it, the
// 'cname' value 'Ab' is read instead; only g2p.fst and lseq.fst know it, so the chain ends at
// g2p.fst. With no 'cname' the name is used as before.
TEST(DataOnlyLanguage, CaseSettingChoosesTheCapitalisedName) {
    struct row {
        std::string conf;
        bool has_cname;
        phonemes expected;
    };
    const std::vector<row> rows = {
        {"", true, words_of("X.b X.b")},
        {"g2p.case = true\n", true, words_of("G.A G.b")},
        {"g2p.case = true\n", false, words_of("X.b X.b")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.conf + (r.has_cname ? "cname" : ""));
        loaded l(all_files(), r.conf);
        utterance utt;
        item& word = add_token_word(utt, "ab");
        if (r.has_cname) word.set("cname", "Ab");
        EXPECT_EQ(l.lang->transcribe_word(word), r.expected);
        // A word spelled out ignores "cname".
        word.set("lseq", true);
        // lseq.fst maps 'Ab' to 'L.A L.b', so 'L.a L.b' shows that the plain name was read even
        // though this same word still carries 'cname'.
        EXPECT_EQ(l.lang->transcribe_word(word), words_of("L.a L.b"));
    }
}

// A word needs a 'name', a token parent in TokStructure, and a 'pos' on that token. Each of these,
// when absent, raises its own exception type.
TEST(DataOnlyLanguage, TranscriptionFailures) {
    loaded l(all_files());
    utterance utt;
    item& nameless = utt.add_relation("Transcription").append();
    EXPECT_THROW(l.lang->transcribe_word(nameless), feature_not_found);
    item& tokenless = utt.add_relation("Transcription").append();
    tokenless.set("name", "ab");
    EXPECT_THROW(l.lang->transcribe_word(tokenless), item_not_found);
    // A token without "pos".
    item& word = utt.add_relation("Transcription").append();
    word.set("name", "ab");
    utt.add_relation("TokStructure").append().append_child(word);
    EXPECT_THROW(l.lang->transcribe_word(word), feature_not_found);
}

// g2p.fst and lseq.fst are required, and their absence is an open error. lex.fst, cg2p.fst and
// gg2g.fst are optional, but a present file that is not a transducer stops loading with a format
// error. gg2g.fst is not in all_files and is added here only in its broken form.
TEST(DataOnlyLanguage, LoadingFailsOnMissingRequiredOrMalformedFiles) {
    struct row {
        std::vector<std::string> missing;
        std::string malformed;
        bool open_error;
    };
    const std::vector<row> rows = {
        {{"g2p.fst"}, "", true},
        {{"lseq.fst"}, "", true},
        {{}, "lex.fst", false},
        {{}, "cg2p.fst", false},
        {{}, "gg2g.fst", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.malformed);
        language_file_set files = without(all_files(), r.missing);
        if (!r.malformed.empty()) files[r.malformed] = "not a transducer";
        front_end_folder folder(test::data_only_language("Demo"), files);
        data_only_language_info info(folder.path(), "/nowhere/dicts");
        if (r.open_error) {
            EXPECT_THROW(info.create_instance(), io::open_error);
        } else {
            try {
                info.create_instance();
                ADD_FAILURE() << "loaded";
            } catch (const file_format_error& e) {
                EXPECT_STREQ(e.what(), "Incorrect format of the fst file");
            }
        }
    }
    // A malformed "cg2p.fst" does not matter when "csplit.fst" is missing.
    language_file_set files = without(all_files(), {"csplit.fst"});
    files["cg2p.fst"] = "not a transducer";
    // cg2p.fst is read only alongside csplit.fst, so a non-null instance shows the broken file was
    // never parsed.
    EXPECT_NE(loaded(files).lang, nullptr);
}

// A phrase of words, each under a token of the given class.
void add_phrase(utterance& utt, const std::vector<std::pair<std::string, std::string>>& words) {
    item& phrase = utt.add_relation("Phrase").append();
    phrase.set("name", "phrase");
    for (const auto& [name, pos] : words) phrase.append_child(add_token_word(utt, name, pos));
}

std::vector<std::string> phrase_names(utterance& utt) {
    std::vector<std::string> names;
    for (const item* p = utt.get_relation("Phrase").head(); p; p = p->next())
        for (const item* w = p->first_child(); w; w = w->next()) names.push_back(w->get_name());
    return names;
}

// gg2g.fst rewrites each run of consecutive 'word' tokens, split by tokens of other classes, into
// new names for its words. Extra names are dropped. Too few names, or a rejected run, throws 'Gg2g
// word count mismatch' after renaming the words that did get names, and earlier runs keep their
// rewrite: 'x n q' still yields X.
TEST(DataOnlyLanguage, PhraseRewriteRenamesRunsOfWordTokens) {
    language_file_set files = all_files();
    files["gg2g.fst"] = test::lexicon_fst({
        {"x", "X"},
        {"z", "Z"},
        {"x y", "P Q R"},  // the third name is dropped
        {"y z", "W"},      // one name for two words
    });
    loaded l(files);
    struct row {
        std::vector<std::pair<std::string, std::string>> words;
        std::vector<std::string> names;
        std::string error;
    };
    const std::vector<row> rows = {
        {{{"x", "word"}, {"n", "num"}, {"z", "word"}}, {"X", "n", "Z"}, ""},
        {{{"n", "num"}, {"x", "word"}, {"y", "word"}}, {"n", "P", "Q"}, ""},
        {{{"n", "num"}}, {"n"}, ""},
        {{{"y", "word"}, {"z", "word"}}, {"W", "z"}, "Gg2g word count mismatch"},
        // A rejected run has no names for its words.
        {{{"x", "word"}, {"n", "num"}, {"q", "word"}}, {"X", "n", "q"}, "Gg2g word count mismatch"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.names.front());
        utterance utt;
        add_phrase(utt, r.words);
        if (r.error.empty()) {
            l.lang->rewrite_phrase_words(utt);
        } else {
            try {
                l.lang->rewrite_phrase_words(utt);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), r.error);
            }
        }
        EXPECT_EQ(phrase_names(utt), r.names);
    }
    // With gg2g.fst loaded, an utterance lacking the Phrase relation throws.
    utterance no_phrases;
    EXPECT_THROW(l.lang->rewrite_phrase_words(no_phrases), relation_not_found);
    // Without "gg2g.fst" nothing happens, even without phrases.
    loaded plain(all_files());
    EXPECT_NO_THROW(plain.lang->rewrite_phrase_words(no_phrases));
}

}  // namespace
}  // namespace Orvanel
