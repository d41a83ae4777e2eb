/*
 * Tests english on a small built-in language folder: a phoneme set, cmulex.fst with
 * letter-to-sound rules behind it, lseq.fst, an optional g2p.fst, and accent and tone decision
 * trees. The tests cover which source transcribes a word, the words made for symbols inside
 * numbers, and which files loading requires. They also cover article and contraction fixes on
 * built utterances, accents and tones from the trees, and the 'syl_in_question' feature.
 */
#include "languages/english.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"
#include "support/dtree_writer.hpp"
#include "support/lts_writer.hpp"
#include "support/phoneme_xml.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::words_of;

// Vowels share one feature set. Each consonant row gives the name, 'cvox', 'ctype' and 'cplace'.
// Among them are voiced g, voiceless t, and s and ch, which the contraction rows tell apart.
std::string english_phonemes() {
    std::vector<test::xml_attributes> phonemes;
    for (const char* v : {"ax", "iy", "ey", "ae", "ao", "ay", "uw", "ih"})
        phonemes.push_back({{"name", v}, {"vc", "+"}, {"cvox", "+"}, {"ctype", "0"}, {"cplace", "0"}});
    const std::vector<std::vector<const char*>> consonants = {
        {"dh", "+", "f", "d"}, {"s", "-", "f", "a"}, {"z", "+", "f", "a"}, {"sh", "-", "f", "p"},
        {"ch", "-", "a", "p"}, {"f", "-", "f", "b"}, {"t", "-", "s", "a"}, {"d", "+", "s", "a"},
        {"g", "+", "s", "v"},  {"k", "-", "s", "v"}, {"l", "+", "l", "a"}, {"v", "+", "f", "b"},
        {"w", "+", "r", "b"},  {"h", "-", "f", "g"}, {"p", "-", "s", "b"}, {"pau", "-", "0", "0"},
    };
    for (const auto& c : consonants)
        phonemes.push_back({{"name", c[0]}, {"vc", "-"}, {"cvox", c[1]}, {"ctype", c[2]}, {"cplace", c[3]}});
    return test::phoneme_xml(phonemes);
}

// Phone indices count into the list that follows the window size: 1 is k, 2 s, 3 ae, 4 t. 'c' asks
// about the next letter ('a' gives k, anything else s), 'a' always gives ae, and 't' asks whether
// the cell three ahead is 0, giving one t or two. with_g2p false leaves g2p.fst out.
test::language_file_set english_files(bool with_g2p = true) {
    using namespace test;
    // "c" is "k" before "a" and "s" otherwise; "x" has no rules. Window 3.
    lts_description rules{3, {"_", "k", "s", "ae", "t"},
                          {{U'c', {lts_question(+1, U'a', 1, 2), lts_leaf({1}), lts_leaf({2})}},
                           {U'a', {lts_leaf({3})}},
                           // "t" at the end looks three places ahead, into the padding.
                           {U't', {lts_question(+3, 0, 1, 2), lts_leaf({4}), lts_leaf({4, 4})}}}};
    language_file_set files = {
        {"phonemes.xml", english_phonemes()},
        {"cmulex.fst", word_fst({{"cat", "D.k D.ae D.t"}, {"dog", "D.d D.ao D.g"}})},
        {"cmulex.lts", write_lts(rules).bytes()},
        {"lseq.fst", word_fst({{"cat", "L.s L.ey L.t"}})},
        {"accents.dt", write_dtree(ask(dt_equal, "stress", dt_text("1"), leaf(dt_text("H*")), leaf(dt_text("NONE"))))
                           .bytes()},
        {"tones.dt", write_dtree(ask(dt_equal, "stress", dt_text("1"), leaf(dt_text("L-L%")), leaf(dt_u8(7)))).bytes()},
    };
    if (with_g2p) files["g2p.fst"] = word_fst({{"dog", "G.d G.ao G.g"}});
    return files;
}

struct loaded : test::loaded_front_end<english_info, english> {
    explicit loaded(const test::language_file_set& files = english_files()) : loaded_front_end(test::built_in_language("English"), files) {}
};

// Sources are tried in order: lseq.fst for a word carrying 'lseq', then g2p.fst when present, then
// cmulex.fst, then the rules. 'x' has no rules, so alone it gives nothing; in 'cxc' it is skipped,
// and both c's, not followed by 'a', become s. Only a last-letter 't' finds 0 three places ahead,
// so 'tat' gives t t for its first 't' and t for its last.
TEST(English, TranscriptionTakesTheFirstSourceThatKnowsTheWord) {
    loaded l;
    loaded no_g2p(english_files(false));
    struct row {
        const loaded* language;
        std::string name;
        bool lseq;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {&l, "cat", true, words_of("L.s L.ey L.t")},
        {&l, "dog", false, words_of("G.d G.ao G.g")},
        {&no_g2p, "dog", false, words_of("D.d D.ao D.g")},
        {&l, "cat", false, words_of("D.k D.ae D.t")},
        // The rules, with the padding read three places past the last letter.
        {&l, "ca", false, words_of("k ae")},
        {&l, "cxc", false, words_of("s s")},
        {&l, "at", false, words_of("ae t")},
        {&l, "tat", false, words_of("t t ae t")},
        {&l, "x", false, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        utterance utt;
        item& word = test::add_token_word(utt, r.name);
        // The feature's presence, not its value, selects lseq.fst.
        if (r.lseq) word.set("lseq", false);
        EXPECT_EQ(r.language->lang->transcribe_word(word), r.expected);
    }
    utterance utt;
    // A word without a 'name' throws.
    EXPECT_THROW(l.lang->transcribe_word(utt.add_relation("Word").append()), feature_not_found);
}

// The words depend on both the symbol and its class: '.' is 'point' only as 'dsep', '%' is
// 'percent' only as 'sign', and every other pair in the table without a word adds no child to the
// token.
TEST(English, SymbolsInsideNumbers) {
    loaded l;
    struct row {
        std::string symbol, symbol_class;
        std::vector<std::string> words;
    };
    const std::vector<row> rows = {
        {".", "dsep", {"point"}}, {",", "dsep", {}},        {"%", "sign", {"percent"}}, {"+", "sign", {"plus"}},
        {"-", "sign", {"minus"}}, {".", "sign", {}},        {"%", "dsep", {}},          {"-", "other", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.symbol + r.symbol_class);
        utterance utt;
        item& token = utt.add_relation("TokStructure").append();
        l.lang->make_number_symbol_items(token, r.symbol, r.symbol_class);
        std::vector<std::string> names;
        for (const item* w = token.first_child(); w; w = w->next()) names.push_back(w->get_name());
        EXPECT_EQ(names, r.words);
    }
}

// Each of the five files is required, and its absence names it in the open error; g2p.fst is not
// among them. Broken rules, tree or transducer contents fail instead with the format message for
// that kind of file.
TEST(English, LoadingNeedsEveryRequiredFile) {
    for (const char* file : {"cmulex.fst", "cmulex.lts", "lseq.fst", "accents.dt", "tones.dt"}) {
        SCOPED_TRACE(file);
        test::language_file_set files = english_files();
        files.erase(file);
        test::front_end_folder folder(test::built_in_language("English"), files);
        test::expect_unable_to_open([&] { english_info(folder.path(), "/nowhere").create_instance(); }, folder.path(), file);
    }
    struct bad {
        const char* file;
        const char* message;
    };
    for (const auto& b : {bad{"cmulex.lts", "Incorrect format of the lts file"},
                          bad{"tones.dt", "Incorrect format of the decision tree file"},
                          bad{"g2p.fst", "Incorrect format of the fst file"}}) {
        SCOPED_TRACE(b.file);
        test::language_file_set files = english_files();
        files[b.file] = "broken";
        test::front_end_folder folder(test::built_in_language("English"), files);
        try {
            english_info(folder.path(), "/nowhere").create_instance();
            ADD_FAILURE() << "loaded";
        } catch (const file_format_error& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}

// Segment names of every word of "Transcription", blank-separated per word.
std::vector<std::string> segments(utterance& utt) {
    std::vector<std::string> words;
    for (const item* w = utt.get_relation("Transcription").head(); w; w = w->next()) {
        std::string names;
        for (const item* s = w->first_child(); s; s = s->next()) names += (names.empty() ? "" : " ") + s->get_name();
        words.push_back(names);
    }
    return words;
}

// 'the' becomes 'dh iy' before a vowel and stays 'dh ax' before a consonant. 'a' stays 'ax' except
// at the end of a phrase, where it becomes 'ey'. ''s' gains 'ax' and becomes z after s or ch,
// becomes z after g or a vowel, and stays s after t. ''ll', ''ve' and ''d' each gain a leading
// 'ax'.
TEST(English, ArticlesAndContractions) {
    loaded l;
    struct row {
        std::string description;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {"the:dh.ax apple:ae-p.ax.l pau", {"dh iy", "ae p ax l"}},
        {"the:dh.ax cat:k.ae.t pau", {"dh ax", "k ae t"}},
        {"a:ax cat:k.ae.t pau", {"ax", "k ae t"}},
        {"cat:k.ae.t a:ax | cat:k.ae.t pau", {"k ae t", "ey", "k ae t"}},
        {"bus:b.ax.s 's:s pau", {"b ax s", "ax z"}},
        {"church:ch.ax.ch 's:s pau", {"ch ax ch", "ax z"}},
        {"dog:d.ao.g 's:s pau", {"d ao g", "z"}},
        {"see:s.iy 's:s pau", {"s iy", "z"}},
        {"cat:k.ae.t 's:s pau", {"k ae t", "s"}},
        {"cat:k.ae.t 'll:l pau", {"k ae t", "ax l"}},
        {"cat:k.ae.t 've:v pau", {"k ae t", "ax v"}},
        {"cat:k.ae.t 'd:d pau", {"k ae t", "ax d"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description);
        auto utt = test::make_speech_utterance(r.description, l.lang);
        english::correct_articles(*utt);
        english::expand_contractions(*utt);
        EXPECT_EQ(segments(*utt), r.expected);
        // The inserted vowel is one segment in every relation.
        std::size_t in_segment = 0, in_structure = 0;
        for (const item* s = utt->get_relation("Segment").head(); s; s = s->next()) ++in_segment;
        for (const item* w = utt->get_relation("SylStructure").head(); w; w = w->next())
            for (const item* syl = w->first_child(); syl; syl = syl->next())
                for (const item* s = syl->first_child(); s; s = s->next()) ++in_structure;
        // pau sits in Segment only, so each inserted 'ax' must appear once in Segment and once
        // under a syllable for the counts to differ by exactly one.
        EXPECT_EQ(in_segment, in_structure + 1);  // the pause
    }
    // A stressed "a" at the end of a phrase, or spelled.
    for (bool spelled : {false, true}) {
        auto utt = test::make_speech_utterance(spelled ? "a:ax cat:k.ae.t" : "cat:k.ae.t a:ax", l.lang);
        item& a = *test::find_named(utt->get_relation("Transcription"), "a");
        if (spelled) a.set("lseq", true);
        english::correct_articles(*utt);
        EXPECT_EQ(a.get_first_child().get_name(), "ey");
        EXPECT_EQ(a.get("gpos").as<std::string>(), "content");
        EXPECT_EQ(a.get_in_relation("SylStructure").get_first_child().get("stress").as<std::string>(), "1");
    }
}

// The accent tree's 'H*' leaf shows as accented '1' and its 'NONE' leaf as '0'. The tone tree's
// numeric leaf leaves 'endtone' without a string value. Only the first syllable of 'apple' takes
// the stress = 1 branches.
TEST(English, AccentsAndTonesComeFromTheTrees) {
    loaded l;
    auto utt = test::make_speech_utterance("apple:ae'-p.ax.l", l.lang);
    l.lang->assign_accents_and_tones(*utt);
    const item& first = *utt->get_relation("Syllable").head();
    const item& second = *first.next();
    EXPECT_EQ(first.get("accented").as<std::string>(), "1");
    EXPECT_EQ(first.get("endtone").as<std::string>(), "L-L%");
    EXPECT_EQ(second.get("accented").as<std::string>(), "0");
    EXPECT_FALSE(second.get("endtone").is<std::string>());
    utterance empty;
    // An empty utterance has no relations for the post-lexical rules, so they throw.
    EXPECT_THROW(l.lang->apply_post_lexical_rules(empty), relation_not_found);
}

// Puts every word of the utterance under its own token of one token group,
// with a "?" token after them when asked.
void add_tokens(utterance& utt, bool question) {
    item& group = utt.add_relation("TokStructure").append();
    for (item* w = utt.get_relation("Word").head(); w; w = w->next()) {
        item& token = group.append_child();
        token.set("name", w->get_name());
        token.append_child(*w);
        // Every word starts as 'content'; the test then overrides the first word's value.
        w->set("gpos", "content");
    }
    if (question) group.append_child().set("name", "?");
}

// In these rows the feature is '1' only on the last syllable of a phrase, when a '?' token closes
// the utterance and the first word is neither 'why' nor 'which' nor of gpos 'wp'. For 'why' and
// 'which' the name decides, since their gpos is set to 'content'.
TEST(English, SyllableInQuestion) {
    loaded l;
    const feature_function* feature = l.lang->find_feature_function("syl_in_question");
    ASSERT_NE(feature, nullptr);
    struct row {
        std::string description;
        bool question;
        std::string first_gpos;
        std::string last, first;
    };
    const std::vector<row> rows = {
        {"is:ih.z it:ih.t", true, "content", "1", "0"},
        {"is:ih.z it:ih.t", false, "content", "0", "0"},
        {"why:w.ay is:ih.z it:ih.t", true, "content", "0", "0"},
        {"which:w.ih.ch is:ih.z it:ih.t", true, "content", "0", "0"},
        {"who:h.uw is:ih.z it:ih.t", true, "wp", "0", "0"},
        // The end of an inner phrase counts too.
        {"is:ih.z | it:ih.t", true, "content", "1", "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description + (r.question ? "?" : ""));
        auto utt = test::make_speech_utterance(r.description, l.lang);
        add_tokens(*utt, r.question);
        utt->get_relation("Word").head()->set("gpos", r.first_gpos);
        EXPECT_EQ(feature->eval(*utt->get_relation("Syllable").tail()).as<std::string>(), r.last);
        EXPECT_EQ(feature->eval(*utt->get_relation("Syllable").head()).as<std::string>(), r.first);
    }
    auto utt = test::make_speech_utterance("is:ih.z", l.lang);
    // Without the TokStructure that add_tokens builds, evaluation throws item_not_found.
    EXPECT_THROW(feature->eval(*utt->get_relation("Syllable").head()), item_not_found);
}

}  // namespace
}  // namespace Orvanel
