/*
 * Tests the Russian front end, built from a folder of small transducers, a phoneme table and a
 * stress automaton. The transcription test shows which source supplies a word's stress when
 * several know it. The token test shows untransliteration and splitting at dots, and the loading
 * test shows which files must exist. The remaining tests drive the post-lexical passes on
 * utterances built from descriptions and read back through describe: clitic marking, reduction and
 * marking of unstressed vowels, voicing assimilation, and all of them together through
 * apply_post_lexical_rules.
 */
#include "languages/russian.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"
#include "support/fsm_writer.hpp"
#include "support/phoneme_xml.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::words_of;

// Phonemes: vowels, and consonants with their palatalisation, voicing and
// voicing counterpart.
std::string russian_phonemes() {
    // Every vowel gets the same palatalisation "-", voicing "+" and vpair "0", so only vc tells
    // vowels from consonants in this table.
    std::vector<test::xml_attributes> phonemes;
    for (const char* v : {"a", "e", "o", "i", "y", "u", "a0", "e0", "o0", "i0", "y0", "u0"})
        phonemes.push_back({{"name", v}, {"vc", "+"}, {"cpal", "-"}, {"cvox", "+"}, {"vpair", "0"}});
    // Each row is name, palatalisation, voicing and voicing counterpart. "0" stands where a sound
    // has no counterpart, as for m, n, l, lj and pau, and the voicing test relies on this when
    // "mama" follows "dub".
    const std::vector<std::vector<const char*>> consonants = {
        {"b", "-", "+", "p"}, {"p", "-", "-", "b"}, {"d", "-", "+", "t"}, {"t", "-", "-", "d"},
        {"z", "-", "+", "s"}, {"s", "-", "-", "z"}, {"g", "-", "+", "k"}, {"k", "-", "-", "g"},
        {"v", "-", "+", "f"}, {"f", "-", "-", "v"}, {"m", "-", "+", "0"}, {"n", "-", "+", "0"}, {"l", "-", "+", "0"},
        {"lj", "+", "+", "0"}, {"tj", "+", "-", "dj"}, {"dj", "+", "+", "tj"}, {"pau", "-", "-", "0"},
    };
    for (const auto& c : consonants)
        phonemes.push_back({{"name", c[0]}, {"vc", "-"}, {"cpal", c[1]}, {"cvox", c[2]}, {"vpair", c[3]}});
    return test::phoneme_xml(phonemes);
}

// clitics.fst maps a phrase's words to one tag per word, and its "x y" entry gives three tags for
// two words. In g2p.fst a capital vowel marks the stressed letter, so each output shows which
// source stressed the word; "баба" with no capital maps to G.unstressed. untranslit.fst and
// split.fst feed make_word_items, where "." marks a word boundary.
test::language_file_set russian_files() {
    return {
        {"phonemes.xml", russian_phonemes()},
        {"clitics.fst", test::lexicon_fst({{"v dom", "pro host"},
                                           {"v sadom", "pro host"},
                                           {"v", "pro"},
                                           {"li", "en"},
                                           {"on li", "host en"},
                                           {"k", "host"},
                                           {"s", "host"},
                                           {"b", "host"},
                                           {"a", "host"},
                                           {"x y", "host host host"}})},
        {"g2p.fst", test::word_fst({
                        {"кОт", "G.kot"},
                        {"ёж", "G.yozh"},
                        {"мама", "G.mama"},
                        {"пАпа", "G.papa"},
                        {"бАба", "G.baba"},
                        {"бaба", "-"},
                        {"водА", "G.voda"},
                        {"молокО", "G.moloko"},
                        {"сено", "G.seno"},
                        {"рукА", "G.ruka"},
                        {"баба", "G.unstressed"},
                    })},
        {"lseq.fst", test::word_fst({{"мама", "L.mama"}})},
        {"untranslit.fst", test::word_fst({{"ab", "а б"}, {"v", "в"}, {"abv", "а б в"}})},
        {"split.fst", test::lexicon_fst({{"а б", "а . б"}, {"в", ". в"}, {"а б в", "а б в"}})},
        {"dict.fst", test::word_fst({{"мама", "D.mama"}})},
        {"stress.fst", test::word_fst({{"вода", "в о д А"}})},
        {"stress.fsm", test::write_fsm(test::build_fsm({{U"мо", 1}, {U"ко", 1}})).bytes()},
        {"rulex_dict.fst", test::word_fst({{"мама", "м А м а"}, {"папа", "п А п а"}})},
        {"rulex_rules.fst", test::word_fst({{"баба", "б А б а"}})},
        {"stress_marks.fst", test::word_fst({{"рука", "р у к А"}})},
    };
}

// Loads the Russian front end once from the given files (by default the full set) and exposes it
// as lang for the rows that point at it.
struct loaded : test::loaded_front_end<russian_info, russian> {
    explicit loaded(const test::language_file_set& files = russian_files()) : loaded_front_end(test::built_in_language("Russian"), files) {}
};

// Takes the set by value, so only the returned copy lacks the file and the caller's set is
// unchanged.
test::language_file_set without(test::language_file_set files, const char* name) {
    files.erase(name);
    return files;
}

TEST(Russian, TranscriptionTakesTheFirstStressSource) {
    loaded l;
    // A second front end lacking rulex_dict.fst, used only by the second "баба" row.
    loaded no_rulex_dict(without(russian_files(), "rulex_dict.fst"));
    struct row {
        const loaded* language;
        std::string name;
        bool lseq, pattern;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {&l, "мама", true, false, words_of("L.mama")},
        {&l, "рука", false, false, words_of("G.ruka")},
        // A stress given by the user dictionary comes before the dictionaries.
        {&l, "мама", false, true, words_of("G.mama")},
        {&l, "мама", false, false, words_of("D.mama")},
        {&l, "папа", false, false, words_of("G.papa")},
        {&l, "баба", false, false, words_of("G.baba")},
        // Without the rule-based dictionary its rules are not used.
        {&no_rulex_dict, "баба", false, false, words_of("G.unstressed")},
        {&l, "вода", false, false, words_of("G.voda")},
        {&l, "кот", false, false, words_of("G.kot")},
        {&l, "ёж", false, false, words_of("G.yozh")},
        {&l, "молоко", false, false, words_of("G.moloko")},
        {&l, "сено", false, false, words_of("G.seno")},
        // Unknown everywhere and rejected by g2p.fst: still transcribed, as nothing.
        {&l, "мышь", false, false, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        utterance utt(r.language->lang);
        item& word = test::add_token_word(utt, r.name);
        if (r.lseq) word.set("lseq", false);
        if (r.pattern) {
            stress_pattern given;
            given.set(1);
            word.set("stress_pattern", given);
        }
        EXPECT_EQ(r.language->lang->transcribe_word(word), r.expected);
    }
    utterance utt;
    // A Word item with no name throws feature_not_found instead of giving an empty transcription.
    EXPECT_THROW(l.lang->transcribe_word(utt.add_relation("Word").append()), feature_not_found);
}

TEST(Russian, TokensSplitIntoWordsAtDots) {
    loaded l;
    struct row {
        std::string text;
        std::vector<std::string> words;
    };
    // "ab" untransliterates to "а б" and split.fst makes it "а . б", giving two words. "v" becomes
    // ". в", so the leading dot yields an empty first word. "abv" is kept whole by split.fst, and
    // "x", unknown to untranslit.fst, gives no words at all.
    const std::vector<row> rows = {
        {"ab", {"а", "б"}},
        {"v", {"", "в"}},
        {"abv", {"абв"}},
        {"x", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        utterance utt;
        item& token = utt.add_relation("TokStructure").append();
        l.lang->make_word_items(token, r.text);
        std::vector<std::string> names;
        for (const item* w = token.first_child(); w; w = w->next()) {
            names.push_back(w->get_name());
            // Words made here never carry a cname feature, whatever the row.
            EXPECT_FALSE(w->has_feature("cname"));
        }
        EXPECT_EQ(names, r.words);
    }
}

// For each listed file, its absence makes create_instance fail with an error naming that file in
// the folder.
TEST(Russian, LoadingNeedsEveryRequiredFile) {
    for (const char* file : {"clitics.fst", "g2p.fst", "lseq.fst", "untranslit.fst", "split.fst", "dict.fst",
                             "stress.fst", "stress.fsm"}) {
        SCOPED_TRACE(file);
        test::front_end_folder folder(test::built_in_language("Russian"), without(russian_files(), file));
        test::expect_unable_to_open([&] { russian_info(folder.path(), "/nowhere").create_instance(); }, folder.path(), file);
    }
    // The rules alone, or the dictionary without them, load.
    EXPECT_NE(loaded(without(russian_files(), "rulex_rules.fst")).lang, nullptr);
    // Without rulex_dict.fst the rules file is never parsed, so even unreadable content in it
    // still loads.
    test::language_file_set files = without(russian_files(), "rulex_dict.fst");
    files["rulex_rules.fst"] = "never read";
    EXPECT_NE(loaded(files).lang, nullptr);
    files = russian_files();
    // stress_marks.fst is optional, yet when present it must parse: broken content throws
    // file_format_error.
    files["stress_marks.fst"] = "broken";
    test::front_end_folder folder(test::built_in_language("Russian"), files);
    EXPECT_THROW(russian_info(folder.path(), "/nowhere").create_instance(), file_format_error);
}

// The segment names of the words of "SylStructure", syllables joined by "-",
// each stressed syllable followed by "'" (as the utterance descriptions write them).
std::string describe(utterance& utt) {
    // Only a stress feature reading exactly "1" adds the mark. For example, a word with syllables
    // m.o, l.o and a stressed k.o prints as "m.o-l.o-k.o'".
    std::string text;
    for (const item* w = utt.get_relation("SylStructure").head(); w; w = w->next()) {
        text += text.empty() ? "" : " ";
        for (const item* s = w->first_child(); s; s = s->next()) {
            if (s != w->first_child()) text += "-";
            for (const item* p = s->first_child(); p; p = p->next())
                text += (p == s->first_child() ? "" : ".") + p->get_name();
            if (s->get("stress").as<std::string>() == "1") text += "'";
        }
    }
    return text;
}

// description is the make_speech_utterance input, "word:segments", with "-" between syllables and
// "'" after a stressed one. Where a test uses clitic, it is set on every word before the pass
// runs.
struct pass_row {
    std::string description, clitic, expected;
};

// Beyond the comments below, the rows fix which vowel a one-consonant host gains: "k" takes "a"
// after it, "s" takes "e" before it, and "v" and "b" take "e" after it. The vowel host "a" stays
// unstressed.
TEST(Russian, CliticsLeanOnTheirHosts) {
    loaded l;
    const std::vector<pass_row> rows = {
        // A proclitic loses its stress.
        {"v:v' dom:d.o.m'", "", "v d.o.m'"},
        // A lone proclitic or enclitic is its phrase's host.
        {"v:v", "", "v.e'"},
        {"li:lj.i'", "", "lj.i'"},
        {"on:o.n' li:lj.i'", "", "o.n' lj.i"},
        // One-consonant hosts get a vowel.
        {"k:k", "", "k.a'"},
        {"s:s", "", "e.s'"},
        {"b:b", "", "b.e'"},
        {"a:a", "", "a"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description);
        auto utt = test::make_speech_utterance(r.description, l.lang);
        l.lang->mark_clitics(*utt);
        EXPECT_EQ(describe(*utt), r.expected);
    }
    // The inserted vowel is in every relation of the consonant; a lone
    // proclitic becomes a content word.
    auto utt = test::make_speech_utterance("v:v", l.lang);
    l.lang->mark_clitics(*utt);
    EXPECT_EQ(utt->get_relation("Segment").head()->next()->get_name(), "e");
    EXPECT_EQ(utt->get_relation("Transcription").head()->get_last_child().get_name(), "e");
    // The lone proclitic's gpos becomes "content" after the pass.
    EXPECT_EQ(utt->get_relation("SylStructure").head()->get("gpos").as<std::string>(), "content");

    // Spelled words are hosts; English words are left alone.
    auto spelled = test::make_speech_utterance("v:v", l.lang);
    // The flag is set on the word as reached through the Phrase relation, and that is enough to
    // make the lone proclitic a host.
    spelled->get_relation("Phrase").head()->get_first_child().set("lseq", true);
    l.lang->mark_clitics(*spelled);
    EXPECT_EQ(describe(*spelled), "v.e'");
    auto english = test::make_speech_utterance("v:v' dom:d.o.m'", l.lang);
    english->get_relation("SylStructure").head()->set("english", "1");
    l.lang->mark_clitics(*english);
    EXPECT_EQ(describe(*english), "v' d.o.m'");

    // Three tags for two words; a phrase the transducer rejects.
    auto extra = test::make_speech_utterance("x:k y:k", l.lang);
    try {
        l.lang->mark_clitics(*extra);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "No more items");
    }
    // "dom" alone has no entry in clitics.fst, and the pass throws feature_not_found.
    auto rejected = test::make_speech_utterance("dom:d.o.m'", l.lang);
    EXPECT_THROW(l.lang->mark_clitics(*rejected), feature_not_found);
}

// Per the rows, unstressed o and a become a0 after a hard consonant. After the palatal tj,
// unstressed o, e and a all become i0, while e after a hard consonant becomes y0.
TEST(Russian, UnstressedVowelsAreReducedAndMarked) {
    loaded l;
    const std::vector<pass_row> rows = {
        {"moloko:m.o-l.o-k.o'", "host", "m.a0-l.a0-k.o'"},
        {"tjoma:tj.o-m.a'", "host", "tj.i0-m.a'"},
        {"tjema:tj.e-m.a'", "host", "tj.i0-m.a'"},
        {"tjama:tj.a-m.o'", "host", "tj.i0-m.o'"},
        {"beda:b.e-d.a'", "host", "b.y0-d.a'"},
        {"bada:b.a-d.o'", "host", "b.a0-d.o'"},
        // At the word's ends: o becomes a; e becomes i only ending a proclitic.
        {"oda:o-d.a'", "host", "a0-d.a'"},
        {"dode:d.o'-d.e", "host", "d.o'-d.e0"},
        {"dode:d.o-d.e", "pro", "d.a0-d.i0"},
        {"lje:lj.e", "pro", "lj.i0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description + " " + r.clitic);
        auto utt = test::make_speech_utterance(r.description, l.lang);
        // Every word gets the same clitic tag, since no clitic pass has run here to set one.
        for (item* w = utt->get_relation("SylStructure").head(); w; w = w->next()) w->set("clitic", r.clitic);
        russian::reduce_unstressed_vowels(*utt);
        russian::mark_unstressed_vowels(*utt);
        EXPECT_EQ(describe(*utt), r.expected);
    }
    // A word flagged lseq keeps its vowels unreduced. mark_unstressed_vowels is not run here, so
    // its vowels also gain no "0".
    auto spelled = test::make_speech_utterance("moloko:m.o-l.o-k.o'", l.lang);
    spelled->get_relation("SylStructure").head()->set("lseq", true);
    russian::reduce_unstressed_vowels(*spelled);
    EXPECT_EQ(describe(*spelled), "m.o-l.o-k.o'");
}

// A paired consonant takes the voicing of what follows it, so a final "b" before "pau" becomes
// "p". A cluster is handled right to left, so "z.b.t" becomes "s.p.t", and a sound before "v"
// takes the voicing of the consonant after "v".
TEST(Russian, VoicingFollowsTheNextConsonant) {
    loaded l;
    const std::vector<pass_row> rows = {
        {"dub:d.u.b' pau", "host", "d.u.p'"},
        {"zubka:z.u.b-k.a' pau", "host", "z.u.p-k.a'"},
        // A cluster changes as a whole, right to left.
        {"azbta:a.z.b.t.a' pau", "host", "a.s.p.t.a'"},
        {"azbda:a.z.b.d.a' pau", "host", "a.z.b.d.a'"},
        {"akda:a.k.d.a' pau", "host", "a.g.d.a'"},
        // "v" is passed over, and does not voice what precedes it.
        {"asvda:a.s.v.d.a' pau", "host", "a.z.v.d.a'"},
        {"asva:a.s.v.a' pau", "host", "a.s.v.a'"},
        // At the end of a word before a sound without a counterpart, unless
        // the word is a proclitic; inside a word the same sound changes nothing.
        {"dub:d.u.b' mama:m.a.m.a' pau", "host", "d.u.p' m.a.m.a'"},
        {"dub:d.u.b' mama:m.a.m.a' pau", "pro", "d.u.b' m.a.m.a'"},
        {"dubma:d.u.b.m.a' pau", "host", "d.u.b.m.a'"},
        {"adjta:a.dj.t.a' pau", "host", "a.tj.t.a'"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description + " " + r.clitic);
        auto utt = test::make_speech_utterance(r.description, l.lang);
        // The same clitic tag on every word lets each row choose between host and proclitic
        // behaviour.
        for (item* w = utt->get_relation("SylStructure").head(); w; w = w->next()) w->set("clitic", r.clitic);
        russian::assimilate_voicing(*utt);
        EXPECT_EQ(describe(*utt), r.expected);
    }
    // English words are left alone; a paired sound with nothing after it too.
    auto english = test::make_speech_utterance("dub:d.u.b' pau", l.lang);
    english->get_relation("SylStructure").head()->set("english", "1");
    russian::assimilate_voicing(*english);
    EXPECT_EQ(describe(*english), "d.u.b'");
    // With no "pau" after it, the final "b" has nothing to follow and stays voiced.
    auto last = test::make_speech_utterance("dub:d.u.b'", l.lang);
    last->get_relation("SylStructure").head()->set("clitic", "host");
    russian::assimilate_voicing(*last);
    EXPECT_EQ(describe(*last), "d.u.b'");
}

// The single result needs every pass. "v" loses its stress as a proclitic and devoices to "f"
// before "s", and the unstressed "o" of "sadom" becomes "a0". An utterance without the needed
// relations throws relation_not_found.
TEST(Russian, PostLexicalRulesRunAllFourPasses) {
    loaded l;
    auto utt = test::make_speech_utterance("v:v' sadom:s.a'-d.o.m pau", l.lang);
    l.lang->apply_post_lexical_rules(*utt);
    EXPECT_EQ(describe(*utt), "f s.a'-d.a0.m");
    utterance empty;
    EXPECT_THROW(l.lang->apply_post_lexical_rules(empty), relation_not_found);
}

}  // namespace
}  // namespace Orvanel
