/*
 * Keeps two indexes filled by register_setting: full names to settings, compared
 * case-insensitively through unicode_iless_compare, and each setting to the first full name it was
 * filed under. Key=value text is read pair by pair through config_line_reader and each value goes
 * to every setting under the key. JSON loading resets all settings, walks nested objects joining
 * keys with dots, and sets only the first setting under each name. Export writes each exported
 * setting once, at its first name, through set_json_path, and all loading and exporting hold the
 * shared recursive mutex.
 */
#include "core/settings_registry.hpp"

#include <cstdlib>
#include <set>
#include <sstream>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "core/config_line_reader.hpp"
#include "core/exception.hpp"
#include "core/path.hpp"

namespace Orvanel {

settings_registry::settings_registry()
    : logger_(std::make_shared<event_logger>()), mutex_(std::make_shared<std::recursive_mutex>()) {}

void settings_registry::set_logger(std::shared_ptr<event_logger> logger) {
    // A null logger is replaced by a fresh event_logger, so logger_ is never null, which every log
    // call below relies on.
    logger_ = logger ? std::move(logger) : std::make_shared<event_logger>();
}

void settings_registry::register_setting(abstract_property& setting, const std::string& prefix) {
    // Example: prefix "voices.anna" and setting name "default_rate" give
    // "voices.anna.default_rate".
    const std::string full_name = prefix.empty() ? setting.get_name() : prefix + "." + setting.get_name();
    by_name_[full_name].push_back(&setting);
    // operator[] inserts an empty name on first sight and only that empty name is filled, so a
    // later registration under another prefix adds a lookup entry but never changes the name used
    // by export_json.
    auto& first_name = names_[&setting];
    if (first_name.empty()) first_name = full_name;
    // A setting that already has a lock, from this or another registry, keeps it.
    if (!setting.get_lock()) setting.set_lock(mutex_);
}

void settings_registry::load_settings_file(const std::string& path) {
    std::lock_guard lock(*mutex_);
    logger_->log(config_log_tag, log_level::progress, "trying to load configuration file " + path);
    std::unique_ptr<config_line_reader> reader;
    try {
        // An open_error counts as an unreadable file and leaves every setting as it was; any other
        // exception is logged and rethrown.
        reader = std::make_unique<config_line_reader>(path);
    } catch (const io::open_error& e) {
        logger_->log(config_log_tag, log_level::failure, e.what());
        return;
    } catch (const std::exception& e) {
        logger_->log(config_log_tag, log_level::failure, e.what());
        throw;
    }
    apply_settings(*reader);
}

void settings_registry::load_settings_text(std::string_view text, const std::string& source) {
    std::lock_guard lock(*mutex_);
    logger_->log(config_log_tag, log_level::progress, "trying to load configuration file " + source);
    config_line_reader reader(std::make_unique<std::istringstream>(std::string(text)));
    apply_settings(reader);
}

void settings_registry::apply_settings(config_line_reader& reader) {
    try {
        while (reader.next()) {
            // Only pairs with an empty section are applied.
            if (!reader.section().empty()) continue;
            // Only the key is logged, never the value.
            logger_->log(config_log_tag, log_level::detail, reader.key());
            auto found = by_name_.find(reader.key());
            if (found == by_name_.end()) continue;
            // The result of set_from_string is ignored, so a rejected value does not stop the
            // pairs after it.
            for (auto* setting : found->second) setting->set_from_string(reader.value());
        }
    } catch (const std::exception& e) {
        logger_->log(config_log_tag, log_level::failure, e.what());
        // Values applied before the failure stay.
        throw;
    }
    logger_->log(config_log_tag, log_level::progress, "configuration file processed");
}

void settings_registry::load_json_config() { load_json_config(config_json_path()); }

void settings_registry::load_json_config(const std::string& path) {
    // An empty path is what config_json_path returns when no folder is known.
    if (path.empty()) return;
    std::string text;
    try {
        text = io::read_file(path);
    } catch (const std::exception&) {
        // Read failures return without logging and without resetting anything.
        return;
    }
    load_json_config_text(text);
}

void settings_registry::load_json_config_text(std::string_view text) {
    boost::system::error_code ec;
    boost::json::value root = boost::json::parse(text, ec);
    // Errors come back through ec rather than as exceptions, and a bad document returns before any
    // reset.
    if (ec || !root.is_object()) return;

    std::lock_guard lock(*mutex_);
    // Resetting first means a setting missing from the file goes back to its default.
    for (auto& [name, settings] : by_name_)
        for (auto* setting : settings) setting->reset();
    apply_json_object(std::string(), root.get_object());
}

void settings_registry::apply_json_object(const std::string& prefix, const boost::json::object& object) {
    for (const auto& member : object) {
        const std::string key(member.key());
        const std::string full_name = prefix.empty() ? key : prefix + "." + key;
        if (member.value().is_object()) {
            // Nested objects extend the prefix: {"stream": {"view_size": 3}} reaches the setting
            // named "stream.view_size".
            apply_json_object(full_name, member.value().get_object());
            continue;
        }
        auto found = by_name_.find(full_name);
        // Unlike apply_settings, only the first setting filed under the name receives the JSON
        // value.
        if (found != by_name_.end() && !found->second.empty()) found->second.front()->set_from_json(member.value());
    }
}

boost::json::object settings_registry::export_json() const {
    std::lock_guard lock(*mutex_);
    boost::json::object root;
    std::set<const abstract_property*> written;
    for (const auto& [name, settings] : by_name_) {
        if (settings.empty()) continue;
        const abstract_property* setting = settings.front();
        // The written set stops a setting filed under several names from being exported twice.
        if (!setting->is_exported() || !written.insert(setting).second) continue;
        // names_.at cannot miss here, because register_setting adds every setting to names_ as
        // well as to by_name_.
        if (auto* slot = set_json_path(root, names_.at(setting))) *slot = setting->to_json();
    }
    return root;
}

boost::json::value* set_json_path(boost::json::object& root, const std::string& dotted_name) {
    boost::json::value* slot = nullptr;
    // The tokenizer drops empty components, so "a..b" gives "a" then "b", and "" or "..." leaves
    // slot null.
    for (const auto& component : utf8_tokenizer(dotted_name, '.')) {
        if (!slot) {
            slot = &root[component];
            continue;
        }
        // An earlier non-object value at an inner component is overwritten by an object.
        if (!slot->is_object()) *slot = boost::json::object();
        slot = &slot->get_object()[component];
    }
    return slot;
}

std::string config_json_path_in(const std::string& user_folder) {
    // Example: user folder U gives U/OrvanelSoft/Orvanel-Kestra/app/config.json.
    return path_join(path_join(path_join(path_join(user_folder, "OrvanelSoft"), "Orvanel-Kestra"), "app"), "config.json");
}

std::string config_json_path() {
    try {
        std::string user;
        // A relative XDG_CONFIG_HOME is ignored, as the desktop folders do.
        if (const char* config_home = std::getenv("XDG_CONFIG_HOME"); config_home && *config_home == '/')
            user = config_home;
        else if (const char* home = std::getenv("HOME"); home && *home)
            user = path_join(home, ".config");
        else
            return std::string();
        return config_json_path_in(user);
    } catch (const std::exception&) {
        // Any exception from building the path yields an empty text, which load_json_config treats
        // as nothing to load.
        return std::string();
    }
}

}  // namespace Orvanel
