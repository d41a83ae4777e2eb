// The application's folders and files, laid out at start-up (UI thread, before
// the window exists):
//   app_folder    COMMON/orvanelsoft/Orvanel-Kestra/app      created
//   var_folder    app_folder/var                             created
//   tmp_folder    app_folder/tmp                             created, holds app.log
//   data_folder   app_folder/Orvanel/data (languages, voices) not created
//   config_file   USER/OrvanelSoft/Orvanel-Kestra/app/config.json, its folder created
//   addon_folder  the config file's folder/nvda-addon        created
// COMMON and USER come from the platform's folders layer.
#pragma once

#include "platform/folders.hpp"

#include <string>

namespace Orvanel::app {

// The per-user configuration file; empty when the user's folder is unknown.
std::string config_json_path(const platform::folders& folders);

// Sets the folder paths of app_state.hpp, creates the folders and opens the log.
// Raises "Failed to get common application data path" or "Failed to get user
// application data path" when a folder is unknown, and the file system's error
// when a folder cannot be created. The log is open once the common folders are made.
void lay_out_folders(const platform::folders& folders);

}  // namespace Orvanel::app
