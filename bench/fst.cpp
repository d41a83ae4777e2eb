// Speed of a lexicon transducer: 50,000 words of 3 to 10 letters, each letter
// written as its upper-case phoneme, built as a letter trie by the fixture
// writer. Measures loading and words per second for hits and misses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/fst.hpp"
#include "support/fst_writer.hpp"

namespace {

using Orvanel::fst;

// The symbol table holds 2 × letters entries: the lower-case letters, then their upper-case
// phonemes.
constexpr int letters = 26;

// Lengths are uniform over 3 to 10 letters.
std::string random_word(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(3, 10);
    std::uniform_int_distribution<int> letter(0, letters - 1);
    std::string w(static_cast<std::size_t>(length(rng)), 'a');
    for (auto& c : w) c = static_cast<char>('a' + letter(rng));
    return w;
}

struct lexicon {
    std::vector<std::string> words;
    std::vector<std::string> misses;
    std::string file;
};

const lexicon& the_lexicon() {
    // The lexicon is built on first use and shared by all three benchmarks, so building the trie
    // is never timed.
    static const lexicon lex = [] {
        lexicon l;
        std::mt19937 rng(7);
        std::set<std::string> seen;
        while (l.words.size() < 50000) {
            auto w = random_word(rng);
            // The set keeps the 50,000 words distinct.
            if (seen.insert(w).second) l.words.push_back(w);
        }
        while (l.misses.size() < 50000) {
            auto w = random_word(rng);
            // A miss is any word not in the lexicon; misses may repeat among themselves, since
            // they are never added to seen.
            if (!seen.contains(w)) l.misses.push_back(w);
        }

        Orvanel::test::fst_part_record part;
        for (int i = 0; i < letters; ++i) part.symbols.push_back(std::string(1, char('a' + i)));
        for (int i = 0; i < letters; ++i) part.symbols.push_back(std::string(1, char('A' + i)));
        // Maps a state and a letter to the child state, so words with a shared prefix share
        // states.
        std::map<std::pair<std::uint32_t, int>, std::uint32_t> child;
        // State 0 is the root from which every word starts.
        part.states.resize(1);
        for (const auto& w : l.words) {
            std::uint32_t s = 0;
            for (char c : w) {
                const int letter = c - 'a';
                // The candidate child id is the current state count; when the pair is new, that id
                // is exactly the state appended two lines below.
                auto [it, fresh] = child.try_emplace({s, letter}, static_cast<std::uint32_t>(part.states.size()));
                if (fresh) {
                    // Symbol ids are the positions in part.symbols plus two: for 'c' (letter 2)
                    // the input is 4 and the output 30, its upper-case symbol.
                    part.states[s].arcs.push_back({it->second, static_cast<std::uint16_t>(2 + letter),
                                                   static_cast<std::uint16_t>(2 + letters + letter)});
                    part.states.emplace_back();
                }
                s = it->second;
            }
            // A word that is a prefix of another ends on an inner state, which this marks final.
            part.states[s].final = true;
        }
        for (auto& s : part.states) {
            // Arcs were appended in order of first appearance; this puts each state's arcs in
            // ascending input order.
            std::sort(s.arcs.begin(), s.arcs.end(), [](const auto& a, const auto& b) { return a.input < b.input; });
        }
        l.file = Orvanel::test::fst_file({part});
        return l;
    }();
    return lex;
}

void BM_FstLoadLexicon(benchmark::State& state) {
    const auto& lex = the_lexicon();
    for (auto _ : state) benchmark::DoNotOptimize(fst::from_bytes(lex.file));
    // Bytes processed are the whole file once per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lex.file.size()));
    state.counters["file_bytes"] = static_cast<double>(lex.file.size());
}
BENCHMARK(BM_FstLoadLexicon)->Unit(benchmark::kMillisecond);

void translate_words(benchmark::State& state, const std::vector<std::string>& words, bool expected) {
    const fst f = fst::from_bytes(the_lexicon().file);
    std::size_t i = 0;
    std::string out;
    for (auto _ : state) {
        // One word per iteration, cycling through the list once iterations pass its 50,000 words.
        const auto& w = words[i++ % words.size()];
        // The output is cleared because append_to adds to it, which would grow it over the
        // iterations.
        out.clear();
        const bool accepted = f.translate(utf8::iterator(w.begin(), w.begin(), w.end()),
                                          utf8::iterator(w.end(), w.begin(), w.end()), fst::append_to(out));
        // A hit that is rejected or a miss that is accepted marks the run as failed.
        if (accepted != expected) state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FstLexiconHits(benchmark::State& state) { translate_words(state, the_lexicon().words, true); }
BENCHMARK(BM_FstLexiconHits);

void BM_FstLexiconMisses(benchmark::State& state) { translate_words(state, the_lexicon().misses, false); }
BENCHMARK(BM_FstLexiconMisses);

}  // namespace
