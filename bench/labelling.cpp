// The labels of every segment of a sentence of forty words in four phrases,
// with a format that uses all standard features and one phonetic flag.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "labelling/hts_label_builder.hpp"
#include "language/test_language.hpp"
#include "support/language_files.hpp"
#include "support/phoneme_xml.hpp"
#include "support/temp_folder.hpp"
#include "support/utterance_builder.hpp"

namespace {

using namespace Orvanel;

// The standard feature names, then the phonetic flag "long" on the segment and on the syllable's
// vowel, and the utterance type; the format lists them in this order.
const char* const feature_names[] = {
    "prev_prev_name", "prev_name", "name", "next_name", "next_next_name", "pos_in_syl_fw", "pos_in_syl_bw",
    "prev_syl_stress", "prev_syl_length", "syl_stress", "syl_length", "syl_break", "syl_pos_in_word_fw",
    "syl_pos_in_word_bw", "syl_pos_in_phrase_fw", "rel_syl_in", "rel_syl_out", "syl_pos_in_phrase_bw",
    "num_stressed_syls_in_phrase_before_this_syl", "num_stressed_syls_in_phrase_after_this_syl",
    "dist_to_prev_stressed_syl_in_phrase", "dist_to_next_stressed_syl_in_phrase", "syl_vowel", "next_syl_vowel",
    "prev_syl_vowel", "next_syl_stress", "next_syl_length", "next_syl_break", "num_syls_in_prev_word",
    "word_break", "num_syls_in_word", "word_pos_in_phrase_fw", "word_pos_in_phrase_bw", "num_syls_in_next_word",
    "num_syls_in_prev_phrase", "num_words_in_prev_phrase", "num_syls_in_phrase", "num_words_in_phrase",
    "phrase_pos_in_utt_fw", "phrase_pos_in_utt_bw", "num_syls_in_next_phrase", "num_words_in_next_phrase",
    "num_syls_in_utt", "num_words_in_utt", "num_phrases_in_utt", "pos_in_word_fw", "pos_in_word_bw",
    "num_consonants_to_end_of_cluster", "num_consonants_in_cluster", "num_intervocalic_consonants",
    "num_vowels_to_start_of_phrase", "num_vowels_to_end_of_phrase", "syl_part", "ph_flag_long",
    "syl_vowel_ph_flag_long", "utt_type"};

void label_a_sentence(benchmark::State& state) {
    test::language_file_set files = test::base_language_files();
    std::string format = "<labelling><format>";
    // Each name becomes one f element of the format, in the order of the array.
    for (const char* name : feature_names) format += "/<f name=\"" + std::string(name) + "\"/>";
    files["labelling.xml"] = format + "</format></labelling>";
    // Declares the flag "long" that ph_flag_long and syl_vowel_ph_flag_long read.
    files["language.conf"] = "ph.flags = long\n";
    // A pause that is no consonant: the cluster features look for a consonant's word.
    files["phonemes.xml"] = test::phoneme_xml({{{"name", "a"}, {"vc", "+"}},
                                               {{"name", "b"}, {"vc", "-"}},
                                               {{"name", "c"}, {"vc", "-"}},
                                               {{"name", "pau"}, {"vc", "0"}}});
    // The folder holds the written language files and lives until the function returns, while the
    // language reads from it.
    test::temp_folder folder;
    test::test_language_info info("Bench", test::write_language_files(folder.path(), files));
    language_components components;
    // The hook makes the language load its label builder with load_hts_label_builder from the
    // given path.
    components.load_label_builder = [](const std::string& path) { return load_hts_label_builder(path); };
    const auto lang = std::make_shared<test::test_language>(info, components);
    // dynamic_cast on a reference throws std::bad_cast if the builder is of another type; the
    // reference stays valid while lang holds it.
    const auto& builder = dynamic_cast<const hts_label_builder&>(*lang->get_label_builder());

    // The sentence opens with a pause; each of the 4 phrases adds 10 copies of the same word and
    // closes with " pau |", giving 40 words.
    std::string description = "pau";
    for (int phrase = 0; phrase < 4; ++phrase) {
        for (int word = 0; word < 10; ++word) description += " w:b.a'-c.a-b.c.a.c";
        description += " pau |";
    }
    const auto utt = test::make_speech_utterance(description, lang);
    std::size_t segments = 0;
    for (auto _ : state) {
        // The count is rebuilt each pass over the same segments, so it holds one sentence's
        // segments when the loop ends.
        segments = 0;
        // Labels every segment in order by walking the Segment relation from its head.
        for (const item* s = utt->get_relation("Segment").head(); s; s = s->next()) {
            benchmark::DoNotOptimize(builder.make_segment_label(*s));
            ++segments;
        }
    }
    // Items are labels: iterations times the segments of one sentence.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * segments));
}
BENCHMARK(label_a_sentence)->Unit(benchmark::kMillisecond);

}  // namespace
