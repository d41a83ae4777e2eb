/*
 * Tests the Macedonian front end's word transcription and loading. When stress_marks.fst is
 * present, each word is marked by it and only the marked form goes to g2p.fst. A word that
 * stress_marks.fst rejects, or a mark that g2p.fst cannot read, therefore gives no phones instead
 * of falling back to the plain letters. Without that file, words go straight to g2p.fst. A word
 * carrying the lseq feature is read by lseq.fst instead.
 */
#include "languages/macedonian.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"

namespace Orvanel {
namespace {

using test::words_of;

// Each case gets a fresh copy of these three files, and a test edits or removes one of them before
// building the folder.
test::language_file_set macedonian_files() {
    return {
        // g2p.fst reads plain letters and the stress mark "'".
        {"g2p.fst", test::lexicon_fst({{"а б", "G.a G.b"}, {"' а б", "G.'a G.b"}, {"в г", "G.v G.g"}})},
        {"lseq.fst", test::word_fst({{"аб", "L.a L.b"}})},
        // Marks "аб", and marks "вг" in a way g2p.fst does not know.
        {"stress_marks.fst", test::lexicon_fst({{"а б", "' а б"}, {"в г", "в ' г"}})},
    };
}

TEST(Macedonian, StressMarksComeBeforeG2pWithoutFallBack) {
    struct row {
        bool with_stress_marks;
        std::string name;
        bool lseq;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {true, "аб", false, words_of("G.'a G.b")},
        {true, "аб", true, words_of("L.a L.b")},
        // Marked, but the marked form is unknown to g2p.fst.
        {true, "вг", false, {}},
        {true, "ба", false, {}},
        {false, "аб", false, words_of("G.a G.b")},
        {false, "вг", false, words_of("G.v G.g")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name + (r.with_stress_marks ? " marked" : ""));
        test::language_file_set files = macedonian_files();
        // Removing the file shows that it is optional: the language still loads, and g2p.fst reads
        // the unmarked letters.
        if (!r.with_stress_marks) files.erase("stress_marks.fst");
        test::front_end_folder folder(test::built_in_language("Macedonian"), files);
        macedonian_info info(folder.path(), "/nowhere");
        const auto lang = info.create_instance();
        utterance utt;
        item& word = test::add_token_word(utt, r.name);
        // Only the presence of the feature matters here: even set to false, it routes the word to
        // lseq.fst.
        if (r.lseq) word.set("lseq", false);
        EXPECT_EQ(lang->transcribe_word(word), r.expected);
    }
}

// A missing transducer fails on opening, while a present file with unreadable content fails on
// parsing. stress_marks.fst appears only with bad content, since the first test shows that it may
// be absent.
TEST(Macedonian, LoadingFailures) {
    struct row {
        std::string file;
        bool remove;
        bool open_error;
    };
    const std::vector<row> rows = {
        {"g2p.fst", true, true},
        {"lseq.fst", true, true},
        {"g2p.fst", false, false},
        {"stress_marks.fst", false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        test::language_file_set files = macedonian_files();
        if (r.remove)
            files.erase(r.file);
        else
            files[r.file] = "garbage";
        test::front_end_folder folder(test::built_in_language("Macedonian"), files);
        macedonian_info info(folder.path(), "/nowhere");
        if (r.open_error)
            EXPECT_THROW(info.create_instance(), io::open_error);
        else
            EXPECT_THROW(info.create_instance(), file_format_error);
    }
}

}  // namespace
}  // namespace Orvanel
