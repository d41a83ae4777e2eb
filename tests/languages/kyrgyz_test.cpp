#include "languages/kyrgyz.hpp"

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

test::language_file_set kyrgyz_files() {
    return {{"g2p.fst", test::word_fst({{"аб", "G.a G.b"}})}, {"lseq.fst", test::word_fst({{"аб", "L.a L.b"}})}};
}

TEST(Kyrgyz, SpellsWordsMarkedLseqAndTranscribesTheRest) {
    test::front_end_folder folder(test::built_in_language("Kyrgyz"), kyrgyz_files());
    kyrgyz_info info(folder.path(), "/nowhere");
    const auto lang = info.create_instance();
    struct row {
        std::string name;
        const char* lseq;  // null: no feature
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {"аб", nullptr, words_of("G.a G.b")},
        {"аб", "1", words_of("L.a L.b")},
        // Only the presence of the mark counts.
        {"аб", "", words_of("L.a L.b")},
        {"ба", nullptr, {}},
        {"ба", "1", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name + (r.lseq ? " lseq" : ""));
        utterance utt;
        item& word = test::add_token_word(utt, r.name);
        if (r.lseq) {
            if (*r.lseq)
                word.set("lseq", true);
            else
                word.set("lseq", false);
        }
        EXPECT_EQ(lang->transcribe_word(word), r.expected);
    }
    utterance utt;
    EXPECT_THROW(lang->transcribe_word(utt.add_relation("Transcription").append()), feature_not_found);
}

class recording_label_builder : public language_label_builder {
public:
    explicit recording_label_builder(std::vector<std::string>& log) : log_(log) {}
    void define_phonetic_flag_features(const std::string& flag) override { log_.push_back(flag); }
    std::string make_segment_label(const item&) const override { return {}; }

private:
    std::vector<std::string>& log_;
};

TEST(Kyrgyz, DefinesTheLabelFeaturesOfItsPhonemeMarks) {
    test::front_end_folder folder(test::built_in_language("Kyrgyz"), kyrgyz_files());
    kyrgyz_info info(folder.path(), "/nowhere");
    std::vector<std::string> log;
    language_components components;
    components.load_label_builder = [&](const std::string&) { return std::make_unique<recording_label_builder>(log); };
    kyrgyz lang(info, components);
    EXPECT_EQ(log, (std::vector<std::string>{"r", "j"}));
}

TEST(Kyrgyz, BothTransducersAreRequired) {
    for (const char* file : {"g2p.fst", "lseq.fst"}) {
        SCOPED_TRACE(file);
        test::language_file_set files = kyrgyz_files();
        files.erase(file);
        test::front_end_folder missing(test::built_in_language("Kyrgyz"), files);
        EXPECT_THROW(kyrgyz_info(missing.path(), "/nowhere").create_instance(), io::open_error);
        files[file] = "garbage";
        test::front_end_folder bad(test::built_in_language("Kyrgyz"), files);
        EXPECT_THROW(kyrgyz_info(bad.path(), "/nowhere").create_instance(), file_format_error);
    }
}

}  // namespace
}  // namespace Orvanel
