// Reading a setting through a three-link fall-back chain, every link locked by
// its registry's mutex, as a voice's setting falls back on its language's and
// that on the engine's.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "core/numeric_property.hpp"
#include "core/string_property.hpp"

static void BM_PropertyGetThroughChain(benchmark::State& state) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    Orvanel::numeric_property<double> voice("default_rate", 1.0, 0.2, 5.0), language("default_rate", 1.0, 0.2, 5.0),
        engine("default_rate", 1.0, 0.2, 5.0);
    for (auto* s : {&voice, &language, &engine}) s->set_lock(mutex);
    voice.set_fallback(&language);
    language.set_fallback(&engine);
    engine.set_value(1.5);
    for (auto _ : state) benchmark::DoNotOptimize(voice.get());
}
BENCHMARK(BM_PropertyGetThroughChain);

static void BM_StringPropertyGetThroughChain(benchmark::State& state) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    Orvanel::string_property voice("name"), language("name"), engine("name");
    for (auto* s : {&voice, &language, &engine}) s->set_lock(mutex);
    voice.set_fallback(&language);
    language.set_fallback(&engine);
    engine.set_value("a name long enough to leave the small-string buffer");
    for (auto _ : state) benchmark::DoNotOptimize(voice.get());
}
BENCHMARK(BM_StringPropertyGetThroughChain);
