/*
 * Tests that the Tatar front end picks its transducer per word. A word with the lseq feature goes
 * to lseq.fst. Otherwise the word goes to g2p.fst when the utterance has an auxiliary reference
 * and to g2p_p.fst when it has none. A word the chosen transducer rejects gives no phones, a
 * nameless word throws, and each of the three files must exist to load.
 */
#include "languages/tatar.hpp"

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

test::language_file_set tatar_files() {
    return {
        {"g2p.fst", test::word_fst({{"аб", "G.a G.b"}})},
        {"g2p_p.fst", test::word_fst({{"аб", "P.a P.b"}})},
        {"lseq.fst", test::word_fst({{"аб", "L.a L.b"}})},
    };
}

TEST(Tatar, TheAuxiliaryReferenceChoosesTheTransducer) {
    test::front_end_folder folder(test::built_in_language("Tatar"), tatar_files());
    tatar_info info(folder.path(), "/nowhere");
    const auto lang = info.create_instance();
    struct row {
        bool aux_ref, lseq;
        std::string name;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {false, false, "аб", words_of("P.a P.b")},
        {true, false, "аб", words_of("G.a G.b")},
        {false, true, "аб", words_of("L.a L.b")},
        {true, true, "аб", words_of("L.a L.b")},
        {false, false, "ба", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.aux_ref) + std::to_string(r.lseq) + r.name);
        utterance utt;
        // Only whether a reference is set matters here; the test never reads the shared int's
        // value.
        if (r.aux_ref) utt.set_aux_ref(std::make_shared<int>(1));
        item& word = test::add_token_word(utt, r.name);
        if (r.lseq) word.set("lseq", true);
        EXPECT_EQ(lang->transcribe_word(word), r.expected);
    }
    utterance utt;
    // A nameless item throws feature_not_found, even when it sits in a relation other than Word.
    EXPECT_THROW(lang->transcribe_word(utt.add_relation("Transcription").append()), feature_not_found);
}

TEST(Tatar, AllThreeTransducersAreRequired) {
    // A missing file of any of the three makes create_instance throw io::open_error.
    for (const char* file : {"g2p.fst", "g2p_p.fst", "lseq.fst"}) {
        SCOPED_TRACE(file);
        test::language_file_set files = tatar_files();
        files.erase(file);
        test::front_end_folder folder(test::built_in_language("Tatar"), files);
        EXPECT_THROW(tatar_info(folder.path(), "/nowhere").create_instance(), io::open_error);
    }
}

}  // namespace
}  // namespace Orvanel
