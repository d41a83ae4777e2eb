/*
 * Fills engine parameters from the environment and gathers one type's resource folders, the data
 * folder's sub-folders first and then the qualifying extra folders.
 */
#include "synthesis/engine_params.hpp"

#include <cstdlib>

#include "core/path.hpp"

namespace Orvanel {

engine_params::engine_params() {
    // getenv gives null when unset, so only a present variable replaces the default; an empty
    // value empties data_path, and the data folder is then skipped.
    if (const char* data = std::getenv("ORVANEL_DATA_PATH")) data_path = data;
    if (const char* config = std::getenv("ORVANEL_CONFIG_PATH")) config_path = config;
}

std::vector<std::string> find_resource_dirs(const engine_params& params, const std::string& type) {
    std::vector<std::string> folders;
    if (!params.data_path.empty() && is_directory(params.data_path)) {
        const std::string root = path_join(params.data_path, type + "s");
        if (is_directory(root)) {
            for (const auto& name : list_directory(root)) {
                std::string folder = path_join(root, name);
                if (is_directory(folder)) folders.push_back(std::move(folder));
            }
        }
    }
    for (const auto& folder : params.resource_paths)
        if (is_directory(folder) && is_regular_file(path_join(folder, type + ".info"))) folders.push_back(folder);
    return folders;
}

}  // namespace Orvanel
