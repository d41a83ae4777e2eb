// The engine: the installed languages and voices of one data folder, the
// settings registry that holds the engine's, every language's and every voice's
// settings linked into one fall-back chain (voice -> language -> engine), the
// configuration applied to them, the voice profiles and, when the construction
// parameters name one, the package client. An engine does not change after its
// constructor returns, except through its settings; a configuration change is
// applied by building a new engine.
//
// Threads: built on the caller's thread, taking no lock of its own. Afterwards
// it may be read from any thread; its settings are guarded by the registry's
// mutex. Language and voice descriptions must not be used after their engine
// is gone: their settings fall back on the engine's.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/bool_property.hpp"
#include "core/exception.hpp"
#include "core/quality_setting.hpp"
#include "core/settings_registry.hpp"
#include "core/stream_settings.hpp"
#include "core/string_property.hpp"
#include "core/text_settings.hpp"
#include "core/verbosity_settings.hpp"
#include "core/voice_settings.hpp"
#include "language/language_list.hpp"
#include "language/package_client_interface.hpp"
#include "synthesis/engine_params.hpp"
#include "synthesis/voice_list.hpp"
#include "synthesis/voice_profile.hpp"

namespace Orvanel {

class no_languages : public exception {
public:
    no_languages() : exception("No language resources are available") {}
};

// Makes the package client for (root, subdir, name, application id, engine
// version); the package service installs it. Without one an engine whose
// parameters name a package client cannot be built.
using package_client_factory = std::function<std::shared_ptr<package_client_interface>(
    const std::string& root, const std::string& subdir, const std::string& name, const std::string& app_id,
    const std::string& engine_version)>;

// Installs the factory and returns the one it replaces. Any thread.
package_client_factory set_package_client_factory(package_client_factory factory);

class engine {
public:
    // no_languages when a data folder or extra folders are given and no
    // language is enabled, before or after the configuration is applied;
    // "Empty path component" (std::invalid_argument) for an empty config_path;
    // std::logic_error "No package client is available" when the parameters
    // name a package client and none can be made. Folders that cannot be read
    // are logged and skipped by the lists.
    explicit engine(const engine_params& params);
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;

    static constexpr const char* engine_version = "2.14.1";

    const language_list& get_language_list() const noexcept { return languages_; }
    const voice_list& get_voice_list() const noexcept { return voices_; }
    const voice_profile_set& get_profiles() const noexcept { return profiles_; }
    settings_registry& get_registry() noexcept { return registry_; }
    const settings_registry& get_registry() const noexcept { return registry_; }
    // Empty unless the parameters named a package client.
    const std::shared_ptr<package_client_interface>& get_package_client() const noexcept { return package_client_; }

    const std::string& get_data_path() const noexcept { return data_path_; }
    const std::string& get_config_path() const noexcept { return config_path_; }
    const std::string& get_version() const noexcept { return version_; }

    const string_property& get_voice_profiles() const noexcept { return voice_profiles_; }
    voice_settings& get_voice_settings() noexcept { return voice_settings_; }
    text_settings& get_text_settings() noexcept { return text_settings_; }
    verbosity_settings& get_verbosity_settings() noexcept { return verbosity_settings_; }
    bool_property& get_prefer_primary_language() noexcept { return prefer_primary_language_; }
    bool_property& get_enable_bilingual() noexcept { return enable_bilingual_; }
    quality_setting& get_quality() noexcept { return quality_; }
    stream_settings& get_stream_settings() noexcept { return *stream_settings_; }

private:
    bool has_enabled_language() const;
    void register_engine_settings();

    string_property voice_profiles_{"voice_profiles"};
    std::string data_path_;
    std::string config_path_;
    std::string version_ = engine_version;
    language_list languages_;
    voice_list voices_;
    voice_profile_set profiles_;
    std::shared_ptr<event_logger> logger_;
    settings_registry registry_;
    std::shared_ptr<package_client_interface> package_client_;
    voice_settings voice_settings_;
    text_settings text_settings_;
    verbosity_settings verbosity_settings_;
    bool_property prefer_primary_language_{"prefer_primary_language", true};
    bool_property enable_bilingual_{"enable_bilingual", true};
    quality_setting quality_;
    // Shared with the voice descriptions, which may outlive the engine.
    std::shared_ptr<stream_settings> stream_settings_ = std::make_shared<stream_settings>();
};

}  // namespace Orvanel
