/*
 * Tests how a loaded test language turns a word into phoneme segments, rewrites a whole
 * transcription through the post-g2p transducer, and stresses one-syllable words. add_word puts
 * each word in both "Transcription" and "TokStructure", so the language can reach the word's
 * token. language_family installs Main, Second and English in a language_list, so Main can take a
 * word's phones from another language through its phone-mapping transducers. The post-g2p tests
 * build a four-word utterance with four_words and render the rewritten "Transcription" with
 * transcription_of. They also check that Phrase, TokStructure, Word and Token all keep the same
 * number of words.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/utterance.hpp"
#include "language/language.hpp"
#include "language/language_list.hpp"
#include "support/language_files.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"
#include "support/utterance_builder.hpp"
#include "test_language.hpp"

namespace Orvanel {
namespace {

using test::base_language_files;
using test::fst_bytes;
using test::identity_fst;
using test::language_file_set;
using test::temp_folder;
using test::test_language;
using test::test_language_info;
using loaded = test::loaded_language;

// A word in "Transcription" that is also the only word of a token in "TokStructure".
item& add_word(utterance& utt, const std::string& name) {
    // The same item is appended to "Transcription" and then made the only child of a new token.
    // That lets get_in_relation("TokStructure").get_parent() reach the token later.
    item& word = utt.add_relation("Transcription").append();
    word.set("name", name);
    utt.add_relation("TokStructure").append().append_child(word);
    return word;
}

TEST(LanguageTranscription, SplitsPhonemeStringsIntoSegmentsWithExtensionMarks) {
    loaded l(base_language_files());
    utterance utt;
    item& word = add_word(utt, "abc");
    // Underscores split extension marks off a phoneme. "b_long_high" gives the segment b with
    // ph_ext_long and ph_ext_high both set to "1". In "__c_" the parts are empty, so c gets no
    // "ph_ext_" feature.
    word.set("test_phones", "a b_long_high __c_");
    l.lang->build_word_transcription(word);
    EXPECT_EQ(test::child_names(word), (std::vector<std::string>{"a", "b", "c"}));
    const item& b = *word.get_first_child().next();
    EXPECT_EQ(b.get("ph_ext_long").as<std::string>(), "1");
    EXPECT_EQ(b.get("ph_ext_high").as<std::string>(), "1");
    EXPECT_FALSE(word.get_first_child().has_feature("ph_ext_long"));
    EXPECT_FALSE(word.get_last_child().has_feature("ph_ext_"));
}

TEST(LanguageTranscription, TheUserDictionaryTranscriptionComesFirst) {
    language_file_set files = base_language_files();
    // X-SAMPA "A" is the phoneme "a"; "?" is rejected.
    files["x-sampa.fst"] = fst_bytes("symbols: A ? a\nfinal: 0\n0 -> 0 *:*\n0 -> 0 A:a\n");
    loaded l(files);
    struct row {
        const char* transcription;  // null: none
        bool english;
        std::vector<std::string> segments;
    };
    // "Ab" yields a and b: the transducer turns "A" into "a" and copies "b". "A?" is rejected, so
    // the word "cb" is spelled by the language's own rules as c and b.
    const std::vector<row> rows = {
        {"Ab", true, {"a", "b"}},        // even for a word marked English
        {"A?", false, {"c", "b"}},       // rejected: the language's own rules
        {nullptr, false, {"c", "b"}},
    };
    for (const auto& r : rows) {
        utterance utt;
        item& word = add_word(utt, "cb");
        if (r.transcription) word.set("userdict_transcription", r.transcription);
        if (r.english) word.set("english", "1");
        l.lang->build_word_transcription(word);
        EXPECT_EQ(test::child_names(word), r.segments) << (r.transcription ? r.transcription : "none");
    }
    // Without the transducer the transcription is not used.
    loaded plain(base_language_files());
    utterance utt;
    item& word = add_word(utt, "cb");
    word.set("userdict_transcription", "Ab");
    // With no x-sampa.fst loaded, the getter returns an empty result even though the word carries
    // a user-dictionary transcription.
    EXPECT_TRUE(plain.lang->get_user_dictionary_transcription(word).empty());
}

// Three installed languages: Main (the one under test), Second and English.
class language_family {
public:
    // The defaults describe a complete family: Main is bilingual with Second, has the vocabulary
    // transducer and both phone mappings, and English is installed.
    struct options {
        std::string main_conf = "bilingual = Second\n";
        bool vocabulary = true;
        bool english_words = false;
        bool second_mapping = true;
        bool english_mapping = true;
        bool english_installed = true;
        std::string english_conf;
    };

    explicit language_family(const options& o) {
        language_file_set main_files = base_language_files();
        main_files["language.conf"] = o.main_conf;
        // The second language's "b" and English's "c" become "a" here.
        if (o.vocabulary) main_files["vocab.fst"] = identity_fst();
        if (o.english_words) main_files["enwords.fst"] = identity_fst();
        if (o.second_mapping)
            main_files["sl_phone_mapping.fst"] = fst_bytes("symbols: b a\nfinal: 0\n0 -> 0 *:*\n0 -> 0 b:a\n");
        if (o.english_mapping)
            main_files["english_phone_mapping.fst"] = fst_bytes("symbols: c a\nfinal: 0\n0 -> 0 *:*\n0 -> 0 c:a\n");
        // The folders are listed in the order Main, Second and then English, when English is
        // present.
        std::vector<std::string> folders{add("Main", main_files), add("Second", base_language_files())};
        if (o.english_installed) {
            language_file_set english = base_language_files();
            english["language.conf"] = o.english_conf;
            folders.push_back(add("English", english));
        }
        language_list::front_ends front_ends;
        // Every name gets a named_creator, so each installed folder can be turned into a
        // test_language_info carrying that name.
        for (const char* name : {"Main", "Second", "English"})
            front_ends.built_in.push_back({{name, 1}, std::make_shared<named_creator>(name)});
        list = std::make_unique<language_list>(folders, t / "dicts", nullptr, front_ends);
        // main is the language built for Main's description, taken from the list that was just
        // built.
        main = resource_info_get_instance<language>(*list->find("Main")->second);
    }

    // Main spells a word's name; Second and English read their "phones_" features.
    temp_folder t;
    // Members are destroyed in reverse order, so t, declared first, outlives the list and the
    // language loaded from its folders.
    std::unique_ptr<language_list> list;
    std::shared_ptr<language> main;

private:
    class named_creator : public language_list::creator {
    public:
        explicit named_creator(std::string name) : name_(std::move(name)) {}
        // The name is fixed when the creator is made; only the data and user-dictionary paths come
        // from the list.
        std::shared_ptr<language_info> create(const std::string& data_path,
                                              const std::string& userdict_path) const override {
            return std::make_shared<test_language_info>(name_, data_path, userdict_path);
        }

    private:
        std::string name_;
    };

    // Writes the folder's description under the given name and then its resource files, and
    // returns the path that write_language_files reports.
    std::string add(const std::string& name, const language_file_set& files) {
        test::language_folder description;
        description.name = name;
        description.language_name = name;
        const std::string folder = t / name;
        test::write_language_folder(folder, description);
        return test::write_language_files(folder, files);
    }
};

TEST(LanguageTranscription, ChoosesBetweenTheSecondLanguageEnglishAndTheOwnRules) {
    using options = language_family::options;
    struct row {
        const char* what;
        options o;
        const char* token_lang;  // null: none
        bool english;
        std::vector<std::string> segments;
        const char* error;  // null: none
    };
    options no_bilingual;
    no_bilingual.main_conf = "";
    options no_vocabulary;
    no_vocabulary.vocabulary = false;
    options english_words_only = no_vocabulary;
    english_words_only.english_words = true;
    options no_second_mapping;
    no_second_mapping.second_mapping = false;
    options no_english_mapping;
    no_english_mapping.english_mapping = false;
    options no_english;
    no_english.english_installed = false;

    // Worked cases, all on the word "xy". With token lang Second, bilingual Second and a
    // vocabulary, phones_Second "b b c" goes through the b→a mapping to a, a, c. For an English
    // word with no token lang, phones_English "b c" goes through c→a to b, a. When neither path
    // applies, Main spells the name as x, y. A token lang is tried before the English flag.
    const std::vector<row> rows = {
        {"the second language", {}, "Second", false, {"a", "a", "c"}, nullptr},
        {"a lang that is not the bilingual one", {}, "Other", false, {"x", "y"}, nullptr},
        {"the token's lang comes before English", {}, "Second", true, {"a", "a", "c"}, nullptr},
        {"no bilingual setting", no_bilingual, "Second", false, {"x", "y"}, nullptr},
        {"no vocabulary", no_vocabulary, "Second", false, {"x", "y"}, nullptr},
        {"the English-words transducer instead of the vocabulary", english_words_only, "Second", false,
         {"a", "a", "c"}, nullptr},
        {"no second-language mapping", no_second_mapping, "Second", false, {"x", "y"}, nullptr},
        {"English", {}, nullptr, true, {"b", "a"}, nullptr},
        {"English without a phone mapping", no_english_mapping, nullptr, true, {}, "No phone mapping for english"},
        {"English not installed", no_english, nullptr, true, {}, "English language not loaded"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        language_family family(r.o);
        utterance utt;
        item& word = add_word(utt, "xy");
        word.set("phones_Second", "b b c");
        word.set("phones_English", "b c");
        if (r.english) word.set("english", "1");
        // The lang feature is set on the token, not on the word.
        if (r.token_lang) word.get_in_relation("TokStructure").get_parent().set("lang", r.token_lang);
        try {
            family.main->build_word_transcription(word);
            EXPECT_EQ(r.error, nullptr);
            EXPECT_EQ(test::child_names(word), r.segments);
        } catch (const std::runtime_error& e) {
            // An unexpected exception stops the row here, after showing its message.
            ASSERT_NE(r.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), r.error);
        }
    }
}

TEST(LanguageTranscription, EnglishWordsNeedEnglishEnabledAndPseudoEnglishOn) {
    language_family family({});
    auto& english_info = *family.list->get_resources().at("English");
    auto& main_info = *family.list->get_resources().at("Main");

    utterance utt;
    item& word = add_word(utt, "xy");
    word.set("phones_English", "c");
    word.set("english", "1");

    // With pseudo-English off, even a word marked English is spelled by Main's own rules.
    main_info.get_use_pseudo_english().set_value(false);
    family.main->build_word_transcription(word);
    EXPECT_EQ(test::child_names(word), (std::vector<std::string>{"x", "y"}));

    main_info.get_use_pseudo_english().set_value(true);
    english_info.get_enabled().set_value(false);
    try {
        // A fresh word is used because the first one already has segments from the earlier call.
        item& other = add_word(utt, "xy");
        other.set("english", "1");
        family.main->build_word_transcription(other);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "English language not loaded");
    }
}

// Post-g2p over "a b | c a": four words, each of one segment, in two phrases,
// with "Token" and "TokStructure" as the text analysis leaves them.
std::unique_ptr<utterance> four_words(std::shared_ptr<const feature_lookup> lang = nullptr) {
    // "|" splits the words into two phrases. Each "name:segment" pair is a word of one segment.
    auto utt = test::make_speech_utterance("a:a b:b | c:c a:a", std::move(lang));
    relation& tokens = utt->add_relation("Token");
    relation& structure = utt->add_relation("TokStructure");
    for (item* w = utt->get_relation("Word").head(); w; w = w->next()) {
        // Token holds the words themselves. TokStructure gets a new token for each word, with that
        // word as its only child.
        tokens.append(*w);
        structure.append().append_child(*w);
    }
    return utt;
}

// Renders each word as "name: seg seg", adding "+acc" to a segment that carries ph_flag_acc.
std::vector<std::string> transcription_of(utterance& utt) {
    std::vector<std::string> words;
    for (const item* w = utt.get_relation("Transcription").head(); w; w = w->next()) {
        std::string text = w->get_name() + ":";
        for (const item* s = w->first_child(); s; s = s->next()) {
            text += " " + s->get_name();
            if (s->has_feature("ph_flag_acc")) text += "+acc";
        }
        words.push_back(text);
    }
    return words;
}

// Counts only the items at the top of the relation, not their children.
std::size_t relation_size(utterance& utt, const char* name) {
    std::size_t n = 0;
    for (const item* i = utt.get_relation(name).head(); i; i = i->next()) ++n;
    return n;
}

TEST(LanguagePostG2p, RewritesTheTranscriptionThroughTheTransducer) {
    struct row {
        const char* what;
        std::string pg2p;  // transducer description
        std::string conf;
        std::vector<std::string> result;  // the words of "Transcription" afterwards
        const char* error;                 // null: none
    };
    // Symbol ids: a 2, b 3, c 4, # 5, - 6 ("#6" writes "-", which the writer reads as epsilon).
    const std::string exact_input =
        "symbols: a b c # -\nfinal: 7\n0 -> 1 a:a\n1 -> 2 #:#\n2 -> 3 b:b\n3 -> 4 #6:#6\n4 -> 5 c:c\n"
        "5 -> 6 #:#\n6 -> 7 a:a\n";
    // An epsilon input with output "_acc" sets ph_flag_acc on the segment just written, but only
    // if acc is listed in ph.flags. Otherwise, or when no segment comes before the flag, the error
    // names the input. When b maps to nothing, the word b leaves every relation. When c maps to
    // nothing, word c goes, and each a becomes x y. Deleting "#" leaves the output too short for
    // the words.
    const std::vector<row> rows = {
        {"the marks between words and phrases", exact_input, "", {"a: a", "b: b", "c: c", "a: a"}, nullptr},
        {"a flag on the segment before it", "symbols: c _acc\nfinal: 0\n0 -> 0 *:*\n0 -> 1 c:c\n1 -> 0 -:_acc\n",
         "ph.flags = acc\n", {"a: a", "b: b", "c: c+acc", "a: a"}, nullptr},
        {"a flag not in ph.flags", "symbols: c _acc\nfinal: 0\n0 -> 0 *:*\n0 -> 1 c:c\n1 -> 0 -:_acc\n",
         "ph.flags = long\n", {}, "Post-g2p error: no mapping for c"},
        {"a flag before any segment", "symbols: b _acc\nfinal: 0\n0 -> 0 *:*\n0 -> 0 b:_acc\n", "ph.flags = acc\n",
         {}, "Post-g2p error: no mapping for b"},
        {"a word that loses its segments leaves every relation",
         "symbols: b\nfinal: 0\n0 -> 0 *:*\n0 -> 0 b:-\n", "", {"a: a", "c: c", "a: a"}, nullptr},
        {"segments split and joined", "symbols: a c x y\nfinal: 0\n0 -> 0 *:*\n0 -> 1 a:x\n1 -> 0 -:y\n0 -> 0 c:-\n",
         "", {"a: x y", "b: b", "a: x y"}, nullptr},
        {"an output too short for the words", "symbols: #\nfinal: 0\n0 -> 0 *:*\n0 -> 0 #:-\n", "", {},
         "Post-g2p error: no mapping for c"},
        {"a rejected utterance", "symbols: c\nfinal: 0\n0 -> 0 *:*\n", "", {}, "Post-g2p failed"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        language_file_set files = base_language_files();
        files["pg2p.fst"] = fst_bytes(r.pg2p);
        files["language.conf"] = r.conf;
        loaded l(files);
        auto utt = four_words();
        try {
            l.lang->apply_post_g2p(*utt);
            EXPECT_EQ(r.error, nullptr);
            EXPECT_EQ(transcription_of(*utt), r.result);
            std::size_t phrase_words = 0;
            for (const item* p = utt->get_relation("Phrase").head(); p; p = p->next())
                for (const item* w = p->first_child(); w; w = w->next()) ++phrase_words;
            EXPECT_EQ(phrase_words, r.result.size());
            std::size_t token_words = 0;
            for (const item* t = utt->get_relation("TokStructure").head(); t; t = t->next())
                for (const item* w = t->first_child(); w; w = w->next()) ++token_words;
            EXPECT_EQ(token_words, r.result.size());
            EXPECT_EQ(relation_size(*utt, "Word"), r.result.size());
            EXPECT_EQ(relation_size(*utt, "Token"), r.result.size());
            // Tokens survive even when their word is removed. Only their children go.
            EXPECT_EQ(relation_size(*utt, "TokStructure"), 4u);  // the tokens stay
        } catch (const post_g2p_error& e) {
            ASSERT_NE(r.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), r.error);
        }
    }
}

TEST(LanguagePostG2p, ARejectedUtteranceIsLeftAlone) {
    language_file_set files = base_language_files();
    files["pg2p.fst"] = fst_bytes("symbols: c\nfinal: 0\n0 -> 0 *:*\n");
    loaded l(files);
    auto utt = four_words();
    EXPECT_THROW(l.lang->apply_post_g2p(*utt), post_g2p_error);
    // After the rejection, the transcription still matches the one four_words built.
    EXPECT_EQ(transcription_of(*utt), (std::vector<std::string>{"a: a", "b: b", "c: c", "a: a"}));
}

TEST(LanguagePostG2p, WithoutTheTransducerOrTheRelation) {
    loaded plain(base_language_files());
    utterance empty;
    // Without pg2p.fst the call does nothing and does not even need the "Transcription" relation.
    plain.lang->apply_post_g2p(empty);  // nothing to do without the transducer

    language_file_set files = base_language_files();
    files["pg2p.fst"] = identity_fst();
    loaded with(files);
    try {
        with.lang->apply_post_g2p(empty);
        FAIL() << "no error";
    } catch (const relation_not_found& e) {
        EXPECT_STREQ(e.what(), "Relation not found: Transcription");
    }
    empty.add_relation("Transcription");
    // With the transducer loaded, an empty "Transcription" relation is accepted without error.
    with.lang->apply_post_g2p(empty);
}

TEST(LanguagePostLexical, StressesOneSyllableWordsWithAVowel) {
    loaded l(base_language_files());
    // "ph_vc" as the phoneme set would answer it: "a" is the only vowel.
    auto vowels = std::make_shared<test::feature_table>();
    // Segment lookups of ph_vc go through this table, which answers "+" only for a.
    vowels->add("ph_vc", [](const item& i) { return value(i.get_name() == "a" ? "+" : "-"); });
    // a: one syllable with a vowel; bc: one without; ab: two syllables.
    auto utt = test::make_speech_utterance("a:a bc:b.c ab:a-b", vowels);
    l.lang->stress_monosyllables(*utt);
    std::vector<std::string> stress;
    for (const item* s = utt->get_relation("Syllable").head(); s; s = s->next())
        stress.push_back(s->get("stress").as<std::string>());
    // One entry per syllable: "a" gets 1, the vowelless "bc" gets 0, and both syllables of "ab"
    // get 0.
    EXPECT_EQ(stress, (std::vector<std::string>{"1", "0", "0", "0"}));

    utterance bare;
    try {
        // This must throw: an utterance without "SylStructure" cannot be stressed.
        l.lang->stress_monosyllables(bare);
        FAIL() << "no error";
    } catch (const relation_not_found& e) {
        EXPECT_STREQ(e.what(), "Relation not found: SylStructure");
    }
}

}  // namespace
}  // namespace Orvanel
