/*
 * Fetches the screen-reader add-on named by the directory's "nvda" entry. It records in
 * screen_reader_state what the page report and install_nvda_addon_command read: the version, the
 * file, its checksum, and whether it is installed and a program opens it. Each group of fields is
 * written under its own lock, so a reader can see the file set while both flags are still false.
 */
#include "app/screen_reader.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/app_log.hpp"
#include "app/app_state.hpp"
#include "core/json_access.hpp"
#include "core/path.hpp"

namespace Orvanel::app {

namespace {

std::string addon_version_of(const boost::json::object& entry) {
    return std::string(json_as_string(json_member(entry, "version")));
}

}  // namespace

std::string download_addon(const boost::json::object& addon_entry, const addon_context& context) {
    const std::string folder = path_join(context.addon_folder, "download");
    std::filesystem::create_directories(folder);
    const std::string version = addon_version_of(addon_entry);
    // The version becomes a file name, so it must be one plain path component; for example, "../x"
    // throws before anything is written.
    if (!is_plain_path_component(version)) throw std::invalid_argument("Invalid add-on version: \"" + version + "\"");
    {
        std::lock_guard lock(screen_reader_mutex);
        screen_reader_state.addon_version = version;
    }
    const std::string file = path_join(folder, version + ".nvda-addon");
    const std::string md5(json_as_string(json_member(addon_entry, "dataMd5")));
    // A kept file is used only while it still matches the directory's checksum.
    if (is_regular_file(file) && file_matches_md5(file, md5)) return file;
    const std::string downloaded =
        download_package(addon_entry, context.tmp_folder, context.download, [](const std::string& l) { log_line(l); });
    // The download from the tmp folder replaces any file already at this version's path.
    std::filesystem::rename(downloaded, file);
    return file;
}

bool is_addon_installed(const boost::json::object& addon_entry, const addon_context& context) {
    const std::string version = addon_version_of(addon_entry);
    std::ifstream in(path_join(path_join(context.addon_folder, "installed"), "version.txt"));
    std::string word;
    // Only the first word of the file is read: "1.2 beta" compares as "1.2". A missing file or a
    // different word answers false.
    if (in.is_open()) in >> word;
    if (word != version) return false;
    log_line("Addon installed");
    return true;
}

void check_screen_reader(const boost::json::object& addon_entry, const addon_context& context) {
    const std::string file = download_addon(addon_entry, context);
    {
        std::lock_guard lock(screen_reader_mutex);
        screen_reader_state.addon_file = file;
        screen_reader_state.addon_md5 = std::string(json_as_string(json_member(addon_entry, "dataMd5")));
    }
    if (is_addon_installed(addon_entry, context)) {
        std::lock_guard lock(screen_reader_mutex);
        screen_reader_state.addon_installed = true;
    }
    // The shell is optional. The flags are only ever set to true here, never cleared.
    if (context.shell && context.shell->has_program_for(file)) {
        log_line("NVDA installed");
        std::lock_guard lock(screen_reader_mutex);
        screen_reader_state.nvda_installed = true;
    }
}

}  // namespace Orvanel::app
