// A voice's side files from one input, in six parts: "voice.params", "bpf.txt",
// "units.lab", "units.data", "dur.patch" and "lf0.patch", next to a fixed,
// valid "voice.data". The synthesis instance reads them the way a voice is
// loaded (its settings when it is made, the rest with the model), and then
// synthesises an utterance of the unit labels between two pauses, so that
// what the readers accept is also put to use: the band-pass filters by the
// vocoder, the unit table in unit mode and the patched pdfs by the state
// sequence and the parameter generation. Loading either succeeds or raises
// the readers' errors; synthesis ends or raises the instance's error.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "fuzz_voice.hpp"
#include "languages/language_front_ends.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"
#include "support/voice_data_writer.hpp"
#include "synthesis/engine_params.hpp"
#include "synthesis/str_hts_engine_impl.hpp"
#include "synthesis/voice_info.hpp"

namespace {

using namespace Orvanel;

// Enough samples for every part of the vocoder (30 frames); the rest would
// only cost time.
constexpr std::size_t max_samples = 2400;
constexpr std::size_t max_labels = 8;

const char* const part_files[] = {"voice.params", "bpf.txt", "units.lab", "units.data", "dur.patch", "lf0.patch"};

// An installed Russian language and one voice folder that holds the model.
struct installed_voice {
    installed_voice() {
        test::data_folder_writer data(t / "data");
        data.add_language("ru", test::built_in_language("Russian"));
        engine_params params;
        params.data_path = data.path();
        languages.emplace(find_resource_dirs(params, "language"), t / "dicts", std::make_shared<event_logger>(),
                          language_front_ends());
        folder = data.add_voice("v", test::voice_folder{"Anna", "Russian", 3, 0, std::nullopt, ""});
        std::ofstream(folder + "/voice.data", std::ios::binary) << test::write_voice_data(fuzz::side_files_voice());
        info = std::make_unique<voice_info>(3, folder, *languages);
    }

    test::temp_folder t;
    std::optional<language_list> languages;
    std::string folder;
    std::unique_ptr<voice_info> info;
};

struct sample_counter : output_processor {
    void process() override {
        count += input_buffer.size();
        if (count >= max_samples) output->stop_requested = true;
    }
    std::uint64_t block_size() const override { return 1; }
    std::size_t count = 0;
    synthesis_output* output = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static installed_voice voice;
    const auto parts = fuzz::split_parts(data, size, std::size(part_files));
    for (std::size_t i = 0; i < parts.size(); ++i)
        std::ofstream(voice.folder + "/" + part_files[i], std::ios::binary | std::ios::trunc)
            .write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));

    str_hts_engine_impl instance(voice.info.get());
    try {
        instance.load_voice_files();
    } catch (const std::exception&) {
        return 0;
    }
    fuzz::check(instance.get_model() != nullptr, "a loaded instance has its model");

    // A pause, the unit labels, a pause: unit mode when all of them are units.
    synthesis_input labels;
    labels.push_back({nullptr, "sil", 0, 0, 0, 0});
    std::istringstream words{std::string(parts[2])};
    for (std::string word; labels.size() + 1 < max_labels && words >> word;) labels.push_back({nullptr, word, 0, 0, 0, 0});
    labels.push_back({nullptr, "sil", 0, 0, 0, 0});

    sample_counter sink;
    synthesis_output out;
    out.first_processor = &sink;
    sink.output = &out;
    instance.labels = &labels;
    instance.output = &out;
    instance.quality_mode = size % 2 == 0 ? 0 : 3;
    try {
        instance.clear_synthesis_state();
        instance.synthesize_utterance();
    } catch (const hts_engine_impl::synthesis_error&) {
    }
    return 0;
}
