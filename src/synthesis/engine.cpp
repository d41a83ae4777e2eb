/*
 * Builds a speech engine from its parameters. It loads the language and voice resources, registers
 * every setting, lets the enabled languages and voices set their defaults, and then loads the
 * settings file or the JSON config on top of them. After that it builds the voice profiles. When a
 * package is named, it also gets a package client and points each enabled language at the client's
 * system and user dictionaries. Package clients come from a process-wide, replaceable factory that
 * is guarded by a mutex.
 */
#include "synthesis/engine.hpp"

#include <mutex>
#include <stdexcept>

#include "core/path.hpp"
#include "languages/language_front_ends.hpp"

namespace Orvanel {

namespace {

struct factory_slot {
    std::mutex mutex;
    package_client_factory factory;
};

// Function-local static, so the slot is created on first use regardless of the order in which
// other statics are initialised.
factory_slot& factory() {
    static factory_slot slot;
    return slot;
}

std::shared_ptr<package_client_interface> make_package_client(const engine_params& params, const std::string& version) {
    // The factory is copied under the lock and called outside it, so a concurrent swap does not
    // affect a call already in progress.
    package_client_factory make;
    {
        std::lock_guard guard(factory().mutex);
        make = factory().factory;
    }
    if (!make) throw std::logic_error("No package client is available");
    auto client = make(params.package_root, params.package_subdir, params.package_name, params.package_app_id, version);
    // An empty factory and a factory that returns null both raise the same logic_error.
    if (!client) throw std::logic_error("No package client is available");
    return client;
}

std::shared_ptr<event_logger> logger_of(const engine_params& params) {
    // Without a supplied logger, each call creates a separate default logger; the constructor
    // calls this three times.
    return params.logger ? params.logger : std::make_shared<event_logger>();
}

}  // namespace

package_client_factory set_package_client_factory(package_client_factory next) {
    std::lock_guard guard(factory().mutex);
    // After the swap, next holds the previous factory, which is returned so the caller can put it
    // back.
    std::swap(factory().factory, next);
    return next;
}

engine::engine(const engine_params& params)
    : data_path_(params.data_path),
      config_path_(params.config_path),
      languages_(find_resource_dirs(params, "language"), path_join(params.config_path, "dicts"), logger_of(params),
                 language_front_ends()),
      voices_(find_resource_dirs(params, "voice"), languages_, logger_of(params)),
      logger_(logger_of(params)) {
    logger_->log(engine_log_tag, log_level::progress, "creating a new engine");
    // Languages are required only when a data path or resource paths are given; otherwise an
    // engine with no languages is allowed.
    const bool must_have_languages = !params.data_path.empty() || !params.resource_paths.empty();
    if (must_have_languages && !has_enabled_language()) throw no_languages();

    registry_.set_logger(logger_);
    register_engine_settings();
    for (const auto& [name, info] : languages_) info->register_settings(registry_);
    for (const auto& [name, info] : voices_) info->register_settings(registry_);
    // Only enabled languages are visited, each in map order, and each sets its defaults into the
    // shared voice and text settings.
    for (auto it = next_enabled_resource(languages_.begin(), languages_.end()); it != languages_.end();
         it = next_enabled_resource(std::next(it), languages_.end()))
        it->second->default_to(voice_settings_, text_settings_);
    for (auto it = next_enabled_resource(voices_.begin(), voices_.end()); it != voices_.end();
         it = next_enabled_resource(std::next(it), voices_.end()))
        it->second->set_stream_settings(stream_settings_);
    voice_settings_.max_rate.set_exported(true);
    voice_settings_.max_volume.set_exported(true);

    if (params.use_json_config)
        registry_.load_json_config();
    else
        registry_.load_settings_file(path_join(config_path_, "Orvanel.ini"));
    // The check is repeated after the configuration has been loaded.
    if (must_have_languages && !has_enabled_language()) throw no_languages();

    // The profiles are built after loading, so they use the loaded value of voice_profiles_.
    profiles_ = build_voice_profiles(voices_, voice_profiles_);

    // A client is requested only when subdir, name and app id are all non-empty; package_root may
    // be empty.
    if (!params.package_subdir.empty() && !params.package_name.empty() && !params.package_app_id.empty()) {
        logger_->log(engine_log_tag, log_level::progress, "getting the package client instance");
        package_client_ = make_package_client(params, version_);
        for (auto it = next_enabled_resource(languages_.begin(), languages_.end()); it != languages_.end();
             it = next_enabled_resource(std::next(it), languages_.end())) {
            const std::string& name = it->second->get_name();
            // Each enabled language gets its system and user dictionary paths from the client,
            // looked up by the language's name.
            it->second->set_dictionary_paths(package_client_->dictionary_path(name, "system"),
                                             package_client_->dictionary_path(name, "user"));
        }
    }
    logger_->log(engine_log_tag, log_level::progress, "engine created");
}

bool engine::has_enabled_language() const {
    return next_enabled_resource(languages_.begin(), languages_.end()) != languages_.end();
}

void engine::register_engine_settings() {
    registry_.register_setting(voice_profiles_);
    voice_settings_.register_settings(registry_, std::string());
    registry_.register_setting(text_settings_.stress_marker);
    registry_.register_setting(verbosity_settings_.punctuation_mode);
    registry_.register_setting(verbosity_settings_.punctuation_list);
    registry_.register_setting(verbosity_settings_.indicate_capitals);
    registry_.register_setting(prefer_primary_language_);
    registry_.register_setting(enable_bilingual_);
    registry_.register_setting(quality_);
    registry_.register_setting(stream_settings_->fixed_size);
    registry_.register_setting(stream_settings_->view_size);
}

}  // namespace Orvanel
