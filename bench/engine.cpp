// Building an engine over an installation of 11 languages and 60 voices, as the
// application does after every install, removal and start: time per engine, and
// the process's peak resident memory and the memory one engine holds.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"
#include "synthesis/engine.hpp"

namespace {

using namespace Orvanel;

// The installation, made once per run: voice i speaks language i % 11.
struct installation {
    installation() {
        ::setenv("XDG_CONFIG_HOME", (folder / "user").c_str(), 1);
        const auto languages = test::eleven_languages();
        for (const auto& language : languages) data.add_language(language.name, language);
        for (int i = 0; i < 60; ++i) {
            const auto& language = languages[static_cast<std::size_t>(i) % languages.size()];
            data.add_voice("voice" + std::to_string(i),
                           test::voice_folder{"Voice-" + std::to_string(i), language.name, 3, 1, std::nullopt,
                                              "sample_rate = 22k\ngender = female\n"});
        }
        params.data_path = data.path();
        params.config_path = folder / "config";
    }

    test::temp_folder folder;
    test::data_folder_writer data{folder / "data"};
    engine_params params;
};

installation& the_installation() {
    static installation instance;
    return instance;
}

double peak_resident_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

void BM_BuildEngine(benchmark::State& state) {
    auto& install = the_installation();
    for (auto _ : state) {
        engine built(install.params);
        benchmark::DoNotOptimize(built.get_voice_list().size());
    }
    engine check(install.params);
    if (check.get_language_list().size() != 11 || check.get_voice_list().size() != 60)
        state.SkipWithError("the installation did not build 11 languages and 60 voices");
    state.counters["peak_rss_KiB"] = peak_resident_kib();
}
BENCHMARK(BM_BuildEngine)->Unit(benchmark::kMillisecond);

// The settings image the application shows, from a built engine.
void BM_ExportSettingsImage(benchmark::State& state) {
    engine built(the_installation().params);
    for (auto _ : state) benchmark::DoNotOptimize(built.get_registry().export_json());
}
BENCHMARK(BM_ExportSettingsImage)->Unit(benchmark::kMicrosecond);

// Memory one engine holds: the growth of the peak after keeping ten of them.
void BM_EngineMemory(benchmark::State& state) {
    for (auto _ : state) {
        const double before = peak_resident_kib();
        std::vector<std::unique_ptr<engine>> kept;
        for (int i = 0; i < 10; ++i) kept.push_back(std::make_unique<engine>(the_installation().params));
        state.counters["KiB_per_engine_upper_bound"] = (peak_resident_kib() - before) / 10.0;
    }
}
BENCHMARK(BM_EngineMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
