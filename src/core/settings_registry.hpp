// Typed settings filed under full dotted names ("voices.anna.default_rate"),
// matched without regard to case. The registry gives every setting it
// registers first its recursive mutex as the setting's lock, applies key=value
// files and config.json to them, and exports the exported ones as one JSON
// object. It does not own the settings.
//
// Threads: register_setting takes no lock and must not run concurrently with
// anything else on the registry (owners register while they are being built).
// Loading and exporting hold the registry's mutex for their whole duration and
// may run on any thread; the logger is called with it held.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "core/event_logger.hpp"
#include "core/property.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

class config_line_reader;

class settings_registry {
public:
    settings_registry();

    // Files the setting under prefix + "." + its name (its name alone for an
    // empty prefix). A name may hold several settings; a setting keeps the
    // first name and the first lock it was given.
    void register_setting(abstract_property& setting, const std::string& prefix = std::string());

    // Applies the pairs before the first section of a key=value file to every
    // setting filed under each key; rejected values and unknown keys are
    // ignored. A file that cannot be opened is logged and changes nothing;
    // any other failure is logged and passed on, values applied so far stay.
    // Only the keys of the pairs are logged, never their values (some settings
    // hold passwords and keys).
    void load_settings_file(const std::string& path);
    // The same with the file's content given as text; source names it in the
    // log lines where the path would stand.
    void load_settings_text(std::string_view text, const std::string& source);

    // Resets every registered setting and applies config.json from
    // config_json_path(). Nothing happens when the path is empty, the file
    // cannot be read, is not JSON or its root is not an object.
    void load_json_config();
    // The same with the file at path.
    void load_json_config(const std::string& path);
    // The same with the file's content given as text.
    void load_json_config_text(std::string_view text);

    // The exported settings, each at its first full name, nested by the dots
    // of the name. An enumeration value without a name raises std::out_of_range.
    boost::json::object export_json() const;

    const std::shared_ptr<event_logger>& get_logger() const noexcept { return logger_; }
    void set_logger(std::shared_ptr<event_logger> logger);

private:
    void apply_settings(config_line_reader& reader);
    void apply_json_object(const std::string& prefix, const boost::json::object& object);

    std::map<std::string, std::vector<abstract_property*>, unicode_iless_compare> by_name_;
    std::map<const abstract_property*, std::string> names_;
    std::shared_ptr<event_logger> logger_;
    std::shared_ptr<std::recursive_mutex> mutex_;
};

// The slot for a dotted name in a JSON object: every component but the last
// selects (creating or replacing with) an object; empty components are dropped.
// nullptr when the name has no component.
boost::json::value* set_json_path(boost::json::object& root, const std::string& dotted_name);

// The per-user config.json: USER/OrvanelSoft/Orvanel-Kestra/app/config.json,
// USER being $XDG_CONFIG_HOME, else $HOME/.config. An empty text when neither
// variable gives a folder. Never throws.
std::string config_json_path();
// The per-user config.json under a user configuration folder.
std::string config_json_path_in(const std::string& user_folder);

}  // namespace Orvanel
