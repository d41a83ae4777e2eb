#include "app/app_folders.hpp"

#include "app/app_log.hpp"
#include "app/app_state.hpp"
#include "core/path.hpp"
#include "core/settings_registry.hpp"

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace Orvanel::app {

namespace {

void create_folder(const std::string& folder) { std::filesystem::create_directories(folder); }

}  // namespace

std::string config_json_path(const platform::folders& folders) {
    std::optional<std::string> user = folders.user_data();
    if (!user) return {};
    return config_json_path_in(*user);
}

void lay_out_folders(const platform::folders& folders) {
    std::optional<std::string> common = folders.common_data();
    if (!common) throw std::runtime_error("Failed to get common application data path");

    app_folder = path_join(path_join(path_join(*common, "orvanelsoft"), "Orvanel-Kestra"), "app");
    create_folder(app_folder);
    var_folder = path_join(app_folder, "var");
    create_folder(var_folder);
    tmp_folder = path_join(app_folder, "tmp");
    create_folder(tmp_folder);

    const std::string log_path = path_join(tmp_folder, "app.log");
    if (!open_app_log(log_path)) std::cerr << "Unable to open " << log_path << std::endl;

    data_folder = path_join(path_join(app_folder, "Orvanel"), "data");
    languages_folder = path_join(data_folder, "languages");
    voices_folder = path_join(data_folder, "voices");

    config_file = config_json_path(folders);
    if (config_file.empty()) throw std::runtime_error("Failed to get user application data path");
    const std::string config_folder = std::filesystem::path(config_file).parent_path().string();
    create_folder(config_folder);
    config_new_file = config_file + ".new";

    addon_folder = path_join(config_folder, "nvda-addon");
    create_folder(addon_folder);
}

}  // namespace Orvanel::app
