// Speed of letter-to-sound rule application, in words per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/lts_rules.hpp"
#include "support/lts_writer.hpp"

namespace {

using namespace Orvanel::test;

// Every letter a to z gets a graph of `questions` questions about the letters
// around it (a chain that asks one position after another), ending in leaves.
lts_description rules_for_letters(int questions) {
    lts_description d;
    // Phone 0 is "_" and phones 1 to 26 are a to z, so letter c's own phone has index c - 'a' + 1.
    d.window = 4;
    d.phones.push_back("_");
    for (char c = 'a'; c <= 'z'; ++c) d.phones.push_back(std::string(1, c));
    // The fixed seed gives the same questions on every run.
    std::mt19937 random(11);
    for (char32_t c = U'a'; c <= U'z'; ++c) {
        lts_letter_description letter{static_cast<std::uint32_t>(c), {}};
        // Questions take rule indices 0 to questions - 1, and the two leaves follow at questions
        // and questions + 1.
        const auto leaves = static_cast<std::uint16_t>(questions);
        for (int q = 0; q < questions; ++q) {
            const int offsets[] = {-1, 1, -2, 2, -3, 3, -4, 4};
            // The chain goes to the next question; the last one goes to the second leaf: for 4
            // questions, 0 to 1, 1 to 2, 2 to 3, 3 to 5.
            const auto next = static_cast<std::uint16_t>(q + 1 < questions ? q + 1 : leaves + 1);
            // Offsets cycle -1, 1, -2, 2 out to ±4, within the window of 4; the other branch goes
            // to the first or second leaf by the parity of q.
            letter.rules.push_back(lts_question(offsets[q % 8], static_cast<std::uint32_t>(U'a' + random() % 26),
                                                static_cast<std::uint16_t>(leaves + q % 2), next));
        }
        // The first leaf gives the letter's own phone, the second adds index 1 after it: for c,
        // {3} and {3, 1}.
        letter.rules.push_back(lts_leaf({static_cast<std::uint8_t>(c - U'a' + 1)}));
        letter.rules.push_back(lts_leaf({static_cast<std::uint8_t>(c - U'a' + 1), 1}));
        d.letters.push_back(letter);
    }
    return d;
}

void BM_LtsApplyWords(benchmark::State& state) {
    Orvanel::lts_rules rules;
    // The rules are written to bytes and read back, so apply runs on what the reader builds.
    Orvanel::read_lts_rules_from_bytes(write_lts(rules_for_letters(static_cast<int>(state.range(0)))).bytes(), rules);
    std::mt19937 random(5);
    std::vector<std::vector<std::uint32_t>> words;
    for (int i = 0; i < 1000; ++i) {
        // Words are 3 to 12 letters.
        std::vector<std::uint32_t> word(3 + random() % 10);
        for (auto& c : word) c = static_cast<std::uint32_t>(U'a' + random() % 26);
        words.push_back(word);
    }
    std::vector<std::string> phonemes;
    std::size_t applied = 0;
    for (auto _ : state) {
        for (const auto& word : words) {
            // Cleared so that each word starts from an empty phoneme list.
            phonemes.clear();
            rules.apply(word, phonemes);
            benchmark::DoNotOptimize(phonemes.data());
        }
        applied += words.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(applied));
}
// 4 and 40 questions per letter set the length of the chain each letter walks.
BENCHMARK(BM_LtsApplyWords)->Arg(4)->Arg(40);

}  // namespace
