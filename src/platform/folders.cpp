/*
 * Finds the XDG data and config folders from the environment at each call, falling back on folders
 * below $HOME.
 */
#include "platform/folders.hpp"

#include <cstdlib>

namespace Orvanel::platform {

namespace {

std::optional<std::string> absolute_variable(const char* name) {
    const char* value = std::getenv(name);
    // Refuses empty and relative values alike: an empty string's first character is the
    // terminator, not '/'.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> xdg_folder(const char* variable, const char* below_home) {
    if (auto folder = absolute_variable(variable)) return folder;
    if (auto home = absolute_variable("HOME")) {
        std::string folder = *home;
        // The value is non-empty, since it starts with '/'. A slash is added only when missing, so
        // "/h" becomes "/h/.config".
        if (folder.back() != '/') folder += '/';
        return folder + below_home;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> xdg_folders::common_data() const { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

std::optional<std::string> xdg_folders::user_data() const { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace Orvanel::platform
