/*
 * Tests how a test language is built from a folder of resource files. Each test writes a file set
 * into a temporary folder, starting from base_language_files and then adding, removing or
 * corrupting entries. It then constructs a test_language and checks its getters, its settings or
 * the message of the exception raised. construction_error turns a construction into a string so
 * that a table of cases can compare messages directly. Other tests check that the
 * language_components hooks run in order and pass their errors on, and that
 * resource_info_get_instance refuses a plain language_info.
 */
#include "language/language.hpp"

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dtree_writer.hpp"
#include "support/language_files.hpp"
#include "support/recording_label_builder.hpp"
#include "support/temp_folder.hpp"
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

// The message of whatever the construction raises; empty when it succeeds.
std::string construction_error(const std::string& folder) {
    // A fresh info is made on each call, so every folder is read from scratch. Only std::exception
    // and its subclasses are caught; anything else thrown escapes into the calling test.
    test_language_info info("Test", folder);
    try {
        test_language built(info);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(LanguageConstruction, BuildsFromTheRequiredFilesAlone) {
    temp_folder t;
    test::write_language_files(t.path(), base_language_files());
    test_language_info info("Test", t.path());
    const test_language lang(info);

    // Comparing addresses requires the language to refer to the very info object it was given, not
    // to a copy of it.
    EXPECT_EQ(&lang.get_info(), &info);
    EXPECT_EQ(lang.get_phoneme_set().get_phonemes().size(), 4u);
    EXPECT_EQ(lang.get_capital_letter_message(), (std::vector<std::string>{"capital", "%c"}));
    EXPECT_EQ(lang.get_character_message(), (std::vector<std::string>{"character", "%d"}));
    // The keys are code points: tab, line feed, carriage return, space and no-break space, each
    // with the short name from the base files.
    EXPECT_EQ(lang.get_code_point_names(),
              (std::map<std::uint32_t, std::string>{{9, "tab"}, {10, "nl"}, {13, "cr"}, {32, "sp"}, {160, "nbsp"}}));
    // No optional file is in the base set, so every getter must return null. The whole or-chain is
    // one expectation and fails if any single resource was loaded.
    EXPECT_FALSE(lang.get_english_phone_mapping() || lang.get_emoji_transducer() || lang.get_question_transducer() ||
                 lang.get_accent_tree() || lang.get_pitch_modification_tree() ||
                 lang.get_duration_modification_tree() || lang.get_normalisation_transducer() ||
                 lang.get_post_g2p_transducer() || lang.get_vocabulary_transducer() ||
                 lang.get_second_language_phone_mapping() || lang.get_english_words_transducer() ||
                 lang.get_x_sampa_transducer());
    // When the constructor gets no components, it builds neither a label builder nor a user
    // dictionary.
    EXPECT_EQ(lang.get_label_builder(), nullptr);
    EXPECT_EQ(lang.get_user_dictionary(), nullptr);

    // Without "language.conf" every setting keeps its default.
    const language_settings& s = lang.get_settings();
    EXPECT_FALSE(s.tok_eos.get());
    EXPECT_FALSE(s.tok_sent.get());
    EXPECT_TRUE(s.ph_flags.get().empty());
    EXPECT_FALSE(s.g2p_case.get());
    EXPECT_EQ(s.punct_eos.get(), "");
    EXPECT_EQ(s.bilingual.get(), "");
    EXPECT_TRUE(s.default_language.get());
    EXPECT_TRUE(s.spell_tags.get().empty());
    EXPECT_TRUE(s.prosody_tags.get().empty());
}

TEST(LanguageConstruction, AMissingRequiredFileIsNamed) {
    temp_folder t;
    // Each required file is left out in turn, in a folder named after that file, so the cases
    // never share files. The expected message names the full path of the missing file.
    for (const char* name : {"phonemes.xml", "tok.fst", "key.fst", "numbers.fst", "gpos.fst", "phrasing.dt",
                             "syl.fst", "spell.fst", "downcase.fst", "msg.fst"}) {
        SCOPED_TRACE(name);
        const std::string folder = t / name;
        language_file_set files = base_language_files();
        files.erase(name);
        test::write_language_files(folder, files);
        EXPECT_EQ(construction_error(folder), "Unable to open " + folder + "/" + name);
    }
}

TEST(LanguageConstruction, AMalformedFileGetsItsReadersMessage) {
    struct row {
        const char* file;
        std::string content;
        const char* message;
    };
    // The first six bytes of a valid identity transducer, so the header is cut short. Empty
    // contents are tested as well, and both must give the same fst message.
    const std::string cut_fst = identity_fst().substr(0, 6);
    const std::vector<row> rows = {
        {"tok.fst", cut_fst, "Incorrect format of the fst file"},
        {"syl.fst", "", "Incorrect format of the fst file"},
        {"downcase.fst", cut_fst, "Incorrect format of the fst file"},
        {"msg.fst", cut_fst, "Incorrect format of the fst file"},
        {"phrasing.dt", std::string("\x07", 1), "Incorrect format of the decision tree file"},
        {"phonemes.xml", "<voices/>", "Phoneme set format is incorrect"},
        // Optional files: absent is fine, present and malformed is not.
        {"emoji.fst", cut_fst, "Incorrect format of the fst file"},
        {"pg2p.fst", "", "Incorrect format of the fst file"},
        {"x-sampa.fst", cut_fst, "Incorrect format of the fst file"},
        {"accented.dt", std::string("\x01", 1), "Incorrect format of the decision tree file"},
        {"dur-mod.dt", "", "Incorrect format of the decision tree file"},
    };
    temp_folder t;
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        // Each row gets a numbered folder of its own, so one corrupted file never leaks into
        // another row.
        const std::string folder = t / std::to_string(n++);
        language_file_set files = base_language_files();
        // This replaces a required file or adds an optional one. All other files stay valid, so
        // the message can only come from the reader of this file.
        files[r.file] = r.content;
        test::write_language_files(folder, files);
        EXPECT_EQ(construction_error(folder), r.message);
    }
}

TEST(LanguageConstruction, LoadsEveryOptionalFileThatIsThere) {
    using getter = std::function<bool(const language&)>;
    const std::vector<std::pair<const char*, getter>> optional = {
        {"english_phone_mapping.fst", [](const language& l) { return l.get_english_phone_mapping() != nullptr; }},
        {"sl_phone_mapping.fst", [](const language& l) { return l.get_second_language_phone_mapping() != nullptr; }},
        {"emoji.fst", [](const language& l) { return l.get_emoji_transducer() != nullptr; }},
        {"qst.fst", [](const language& l) { return l.get_question_transducer() != nullptr; }},
        {"pg2p.fst", [](const language& l) { return l.get_post_g2p_transducer() != nullptr; }},
        {"norm.fst", [](const language& l) { return l.get_normalisation_transducer() != nullptr; }},
        {"pitch-mod.dt", [](const language& l) { return l.get_pitch_modification_tree() != nullptr; }},
        {"dur-mod.dt", [](const language& l) { return l.get_duration_modification_tree() != nullptr; }},
        {"accented.dt", [](const language& l) { return l.get_accent_tree() != nullptr; }},
        {"vocab.fst", [](const language& l) { return l.get_vocabulary_transducer() != nullptr; }},
        {"enwords.fst", [](const language& l) { return l.get_english_words_transducer() != nullptr; }},
        {"x-sampa.fst", [](const language& l) { return l.get_x_sampa_transducer() != nullptr; }},
    };
    temp_folder t;
    // Each folder holds exactly one optional file. The inner loop checks that only its getter
    // returns non-null, which would catch a file loaded into the wrong slot.
    for (std::size_t present = 0; present < optional.size(); ++present) {
        SCOPED_TRACE(optional[present].first);
        const std::string folder = t / std::to_string(present);
        language_file_set files = base_language_files();
        const std::string name = optional[present].first;
        // The contents only need to parse: a single-leaf decision tree for ".dt" names, the
        // identity transducer for all the others.
        files[name] = name.ends_with(".dt") ? test::write_dtree(test::leaf(test::dt_u8(1))).bytes() : identity_fst();
        test::write_language_files(folder, files);
        test_language_info info("Test", folder);
        const test_language lang(info);
        // The streamed index tells which getter broke the expectation.
        for (std::size_t n = 0; n < optional.size(); ++n) EXPECT_EQ(optional[n].second(lang), n == present) << n;
    }
}

TEST(LanguageConstruction, ReadsItsSettingsFromLanguageConf) {
    temp_folder t;
    language_file_set files = base_language_files();
    // Booleans are given as yes, on and true. Lists are comma-separated and read into sets, so
    // "long,acc" compares equal to {"acc", "long"}. The "bilingual" under "[later]" does not
    // replace the one before the section header, so it stays "Second".
    files["language.conf"] =
        "; settings of the test language\n"
        "tok.eos = yes\ntok.sent = on\nph.flags = long,acc\ng2p.case = true\npunct.eos = .!?\n"
        "bilingual = Second\ndefault_language = false\nspell.tags = t2,t1\nprosody.tags = loud\n"
        "enabled = false\n"
        "[later]\nbilingual = Third\n";
    test::write_language_files(t.path(), files);
    test_language_info info("Test", t.path());
    const test_language lang(info);
    const language_settings& s = lang.get_settings();
    EXPECT_TRUE(s.tok_eos.get());
    EXPECT_TRUE(s.tok_sent.get());
    EXPECT_EQ(s.ph_flags.get(), (std::set<std::string>{"acc", "long"}));
    EXPECT_TRUE(s.g2p_case.get());
    EXPECT_EQ(s.punct_eos.get(), ".!?");
    EXPECT_EQ(s.bilingual.get(), "Second");
    EXPECT_FALSE(s.default_language.get());
    EXPECT_EQ(s.spell_tags.get(), (std::set<std::string>{"t1", "t2"}));
    EXPECT_EQ(s.prosody_tags.get(), (std::set<std::string>{"loud"}));
    // The file reaches the language's own settings only.
    EXPECT_TRUE(info.is_enabled());
}

TEST(LanguageConstruction, AMessageTransducerThatRejectsATemplateLeavesItEmpty) {
    temp_folder t;
    language_file_set files = base_language_files();
    // The transducer maps "character" to "letter" and copies "%d". It has no path for the
    // capital-letter template {"capital", "%c"}, so that message comes out empty while the
    // character message becomes {"letter", "%d"}.
    files["msg.fst"] =
        fst_bytes("symbols: character %d letter\nfinal: 2\n0 -> 1 character:letter\n1 -> 2 %d:%d\n");
    test::write_language_files(t.path(), files);
    test_language_info info("Test", t.path());
    const test_language lang(info);
    EXPECT_TRUE(lang.get_capital_letter_message().empty());
    EXPECT_EQ(lang.get_character_message(), (std::vector<std::string>{"letter", "%d"}));
}

TEST(LanguageConstruction, BuildsTheLabelBuilderAndTheUserDictionaryThroughItsComponents) {
    temp_folder t;
    language_file_set files = base_language_files();
    files["language.conf"] = "ph.flags = long,acc\n";
    test::write_language_files(t.path(), files);
    test_language_info info("Test", t.path());

    std::vector<std::string> log;
    // load_label_builder receives the path of "labelling.xml" and build_user_dictionary receives
    // the info. Both record their call in the shared log.
    language_components components;
    components.load_label_builder = [&](const std::string& path) {
        log.push_back("labels " + path);
        // The recording builder writes each flag it is handed into the same log, which shows the
        // flags arrive after the dictionary is built.
        return std::make_unique<test::recording_label_builder>(log);
    };
    components.build_user_dictionary = [&](const language_info& for_info) {
        log.push_back("dictionary " + for_info.get_name());
        return std::make_unique<language_user_dictionary>();
    };
    const test_language lang(info, components);
    EXPECT_NE(lang.get_label_builder(), nullptr);
    EXPECT_NE(lang.get_user_dictionary(), nullptr);
    // In construction order; the flags in the set's order, after the settings are read.
    EXPECT_EQ(log, (std::vector<std::string>{"labels " + t.path() + "/labelling.xml", "dictionary Test", "flag acc",
                                             "flag long"}));

    // A component that fails ends the construction with its error.
    components.build_user_dictionary = [](const language_info&) -> std::unique_ptr<language_user_dictionary> {
        // The replacement hook throws, which must abort construction of the second language.
        throw std::runtime_error("bad dictionary");
    };
    // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the
    // runtime_error type.
    EXPECT_THROW(
        {
            try {
                test_language failing(info, components);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "bad dictionary");
                throw;
            }
        },
        std::runtime_error);
}

TEST(LanguageConstruction, TheBaseDescriptionStillHasNoLanguageToBuild) {
    temp_folder t;
    test::write_language_files(t.path(), base_language_files());
    struct plain_info : language_info {
        // Only get_ms_language_id is overridden, so creating the language is left to language_info
        // itself.
        explicit plain_info(const std::string& path) : language_info("Plain", path, "/nowhere") {}
        unsigned get_ms_language_id() const override { return 0; }
    } info(t.path());
    try {
        // This must throw a logic_error naming the info. FAIL is reached only if the call returns.
        resource_info_get_instance<language>(info);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Language front end not available: Plain");
    }
}

}  // namespace
}  // namespace Orvanel
