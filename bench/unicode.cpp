// Speed of the case-insensitive ordering that every name-keyed table uses.
#include <benchmark/benchmark.h>

#include "core/unicode.hpp"

static void BM_UnicodeIless(benchmark::State& state) {
    const std::string a = "voices.\u0410\u043d\u043d\u0430.default_rate";
    const std::string b = "VOICES.\u0430\u043d\u043d\u0430.default_pitch";
    for (auto _ : state) benchmark::DoNotOptimize(Orvanel::unicode_iless(a, b));
}
BENCHMARK(BM_UnicodeIless);

static void BM_TrimUnicodeSpace(benchmark::State& state) {
    const std::string s = " \u3000 some value of a setting \u00A0\n";
    for (auto _ : state) benchmark::DoNotOptimize(Orvanel::trim_unicode_space(s));
}
BENCHMARK(BM_TrimUnicodeSpace);
