// Speed of feature evaluation along the kind of path the label features use.
#include <benchmark/benchmark.h>

#include <string>

#include "core/utterance.hpp"
#include "support/utterance_builder.hpp"

namespace {

// Ten phrases of eight words of three syllables of three segments: 720 segments.
std::string description() {
    std::string text;
    for (int phrase = 0; phrase < 10; ++phrase) {
        if (phrase) text += " | ";
        for (int word = 0; word < 8; ++word) text += "word:k.a.t-m.o.n'-s.e.l ";
    }
    return text;
}

void BM_EvalPhrasePath(benchmark::State& state) {
    auto language = std::make_shared<Orvanel::test::feature_table>();
    auto utt = Orvanel::test::make_speech_utterance(description(), language);
    const auto& segments = utt->get_relation("Segment");
    std::size_t evaluated = 0;
    for (auto _ : state) {
        for (const auto* s = segments.head(); s; s = s->next()) {
            benchmark::DoNotOptimize(s->eval("R:SylStructure.parent.parent.R:Phrase.parent.name"));
            ++evaluated;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(evaluated));
}
BENCHMARK(BM_EvalPhrasePath);

void BM_EvalWithDefaultAtTheEnd(benchmark::State& state) {
    auto utt = Orvanel::test::make_speech_utterance(description());
    const auto& segments = utt->get_relation("Segment");
    const Orvanel::value x("x");
    std::size_t evaluated = 0;
    for (auto _ : state) {
        for (const auto* s = segments.head(); s; s = s->next()) {
            benchmark::DoNotOptimize(s->eval("n.n.R:SylStructure.parent.stress", x));
            ++evaluated;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(evaluated));
}
BENCHMARK(BM_EvalWithDefaultAtTheEnd);

}  // namespace
