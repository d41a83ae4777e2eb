// What an engine is built from. Default construction gives the defaults and
// then applies the environment: ORVANEL_DATA_PATH replaces data_path and
// ORVANEL_CONFIG_PATH replaces config_path when they are set. The caller may
// change any field afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/event_logger.hpp"

namespace Orvanel {

struct engine_params {
    engine_params();

    // Holds "languages" and "voices".
    std::string data_path = "data";
    // Holds "dicts" and, when chosen, "Orvanel.ini".
    std::string config_path = "config";
    // The package client is attached only when subdir, name and app id are all set.
    std::string package_root;
    std::string package_subdir;
    std::string package_name;
    std::string package_app_id;
    // Extra folders, each holding the ".info" file of one language or voice.
    std::vector<std::string> resource_paths;
    // true: apply the per-user config.json; false: <config_path>/Orvanel.ini.
    bool use_json_config = true;
    std::shared_ptr<event_logger> logger = std::make_shared<event_logger>();
};

// The folders to offer the language or voice list, type being "language" or
// "voice": every sub-folder of <data_path>/<type>s in name order (when data_path
// is set and both folders exist), then every extra resource folder that holds
// <type>.info, in the given order.
std::vector<std::string> find_resource_dirs(const engine_params& params, const std::string& type);

}  // namespace Orvanel
