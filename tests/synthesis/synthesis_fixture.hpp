// A temporary installation for engine tests: a data folder written by the
// resource-folder writers, a configuration folder, and a per-user folder that
// config.json is read from. The environment variables the engine reads are
// pointed at the fixture (or unset) for its life, and the engine holder and the
// package-client factory are put back afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/env_guard.hpp"
#include "support/recording_logger.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"
#include "support/voice_data_writer.hpp"
#include "synthesis/engine.hpp"
#include "synthesis/engine_holder.hpp"

namespace Orvanel::test {

// "voice.data" of three states at 22050 Hz, frame period 110: a spectrum of 2
// values over 3 windows, MSD log-F0 and a band stream of 2 values, one leaf
// each; the duration model is given (by default one leaf of 2, 3, 2 frames).
inline std::string three_stream_voice(const voice_model& duration = {"", {{leaf_pdf({2, 3, 2}, {1, 1, 1})}}}) {
    voice_data v;
    v.sampling_frequency = 22050;
    v.frame_period = 110;
    v.num_states = 3;
    v.duration = duration;
    voice_stream mcp{"MCP", 2, false, {{1.0}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}}, {}, std::nullopt, std::nullopt};
    mcp.model.pdfs = {{leaf_pdf({0.5f, 0.1f, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1})}};
    voice_stream lf0{"LF0", 1, true, {{1.0}, {-0.5, 0.0, 0.5}}, {}, std::nullopt, std::nullopt};
    lf0.model.pdfs = {{leaf_pdf({5, 0}, {0.01f, 0.01f}, 0.9f)}};
    voice_stream bap{"BAP", 2, false, {{1.0}}, {}, std::nullopt, std::nullopt};
    bap.model.pdfs = {{leaf_pdf({-10, -20}, {1, 1})}};
    v.streams = {mcp, lf0, bap};
    return write_voice_data(v);
}

// A voice folder of format 3, revision 0.
inline voice_folder voice_in(const std::string& name, const std::string& language,
                             std::optional<std::string> id = std::nullopt) {
    return voice_folder{name, language, 3, 0, std::move(id), ""};
}

inline voice_folder voice_in(const std::string& name, const std::string& language, std::uint32_t format,
                             std::uint32_t revision) {
    return voice_folder{name, language, format, revision, std::nullopt, ""};
}

class synthesis_fixture {
public:
    synthesis_fixture()
        : config_home_("XDG_CONFIG_HOME", t / "user"),
          data_env_("ORVANEL_DATA_PATH", std::nullopt),
          config_env_("ORVANEL_CONFIG_PATH", std::nullopt),
          previous_engine_(engine_holder::instance().get()),
          previous_factory_(set_package_client_factory(nullptr)) {}
    ~synthesis_fixture() {
        set_package_client_factory(std::move(previous_factory_));
        engine_holder::instance().replace(std::move(previous_engine_));
    }

    // The parameters of an engine over this installation, logging to logger.
    engine_params params() const {
        engine_params p;
        p.data_path = data.path();
        p.config_path = t / "config";
        p.logger = logger;
        return p;
    }

    // Writes the per-user config.json.
    void write_config_json(const std::string& text) const {
        t.write("user/OrvanelSoft/Orvanel-Kestra/app/config.json", text);
    }

    temp_folder t;
    data_folder_writer data{t / "data"};
    std::shared_ptr<recording_logger> logger = std::make_shared<recording_logger>();

private:
    env_guard config_home_;
    env_guard data_env_;
    env_guard config_env_;
    std::shared_ptr<engine> previous_engine_;
    package_client_factory previous_factory_;
};

}  // namespace Orvanel::test
