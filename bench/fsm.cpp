// Speed of stress-automaton matching over words framed with "#", in words per second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/fsm.hpp"
#include "support/fsm_writer.hpp"

namespace {

// Random text over the 32 lower-case Cyrillic letters.
std::u32string random_text(std::mt19937& random, std::size_t min_length, std::size_t max_length) {
    std::u32string text;
    // The length is drawn from min_length to max_length inclusive: for 2 and 6, random() % 5 gives
    // 0 to 4, so lengths 2 to 6.
    const std::size_t length = min_length + random() % (max_length - min_length + 1);
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char32_t>(0x430 + random() % 32);
    return text;
}

void BM_FsmMatchWords(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<Orvanel::test::fsm_pattern> patterns;
    // The number of patterns comes from the benchmark argument, 1000 or 50000.
    for (int i = 0; i < state.range(0); ++i) {
        std::u32string text = random_text(random, 2, 6);
        // About one pattern in three starts with "#" and one in three ends with it, so those can
        // only meet a word at its framing, since the words carry "#" nowhere else.
        if (i % 3 == 0) text.insert(text.begin(), U'#');
        if (i % 3 == 1) text.push_back(U'#');
        // Each pattern's value runs 1 to 5 in turn; for i = 7 it is 1 + 7 % 5 = 3.
        patterns.push_back({text, static_cast<std::uint8_t>(1 + i % 5)});
    }
    // The automaton is built, written to bytes and loaded back through from_bytes, so matching
    // runs on what the reader produces.
    const auto automaton = Orvanel::fsm::from_bytes(write_fsm(build_fsm(patterns)).bytes());

    std::vector<std::vector<std::uint32_t>> words;
    for (int i = 0; i < 1000; ++i) {
        // Each word is 5 to 14 code points, its frames included.
        const std::u32string word = U"#" + random_text(random, 3, 12) + U"#";
        words.emplace_back(word.begin(), word.end());
    }
    std::size_t matched = 0;
    for (auto _ : state) {
        for (const auto& word : words) benchmark::DoNotOptimize(automaton.match(word));
        // One iteration matches all 1000 words, so the items reported are words.
        matched += words.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(matched));
}
BENCHMARK(BM_FsmMatchWords)->Arg(1000)->Arg(50000);

}  // namespace
