// The screen-reader add-on: the directory's "nvda" entry names an add-on file
// that the screen reader installs when the file is opened. The check downloads
// it into the per-user add-on folder, notes whether that version is installed
// and whether the screen reader is present; "install_nvda_addon" hands the file
// to the desktop.
//
// Threads: check_screen_reader runs on the ready task's thread (holding the work
// lock, since it downloads through tmp/download.zip); install_nvda_addon_command
// on the UI thread. They meet only under screen_reader_mutex.
#pragma once

#include <string>

#include <boost/json/object.hpp>

#include "app/package_download.hpp"
#include "platform/shell.hpp"

namespace Orvanel::app {

struct addon_context {
    std::string addon_folder;  // the per-user "nvda-addon" folder
    std::string tmp_folder;
    platform::shell* shell = nullptr;
    download_options download;
};

void check_screen_reader(const boost::json::object& addon_entry, const addon_context& context);
// The add-on file, downloaded when absent or when the kept file no longer
// matches the directory's checksum.
std::string download_addon(const boost::json::object& addon_entry, const addon_context& context);
bool is_addon_installed(const boost::json::object& addon_entry, const addon_context& context);

}  // namespace Orvanel::app
