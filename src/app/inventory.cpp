/*
 * Builds the lists of installed packages sent to the page. list_installed reads each subfolder of
 * data_folder/<type>s with read_package_info and reports its id, with format as major and revision
 * as minor version; build_inventory joins the language and voice lists and adds the screen-reader
 * report when one is given.
 */
#include "app/inventory.hpp"

#include "app/installed_packages.hpp"
#include "core/path.hpp"

namespace Orvanel::app {

boost::json::array list_installed(const std::string& data_folder, const std::string& type, const log_function& log) {
    boost::json::array entries;
    const std::string folder = path_join(data_folder, type + "s");
    // No type folder yet answers an empty list.
    if (!is_directory(folder)) return entries;
    for (const auto& name : list_directory(folder)) {
        const std::string package = path_join(folder, name);
        if (!is_directory(package)) continue;
        try {
            const auto info = read_package_info(package, type);
            entries.push_back(boost::json::object{
                {"id", info.id},
                {"version", boost::json::object{{"major", info.format}, {"minor", info.revision}}},
            });
        } catch (const std::exception& e) {
            if (log) log(std::string("Error reading info: ") + e.what());
        }
    }
    return entries;
}

boost::json::object build_inventory(const std::string& data_folder, const std::optional<boost::json::object>& nvda,
                                    const log_function& log) {
    boost::json::object inventory;
    inventory["il"] = list_installed(data_folder, "language", log);
    inventory["iv"] = list_installed(data_folder, "voice", log);
    if (nvda) inventory["nvda"] = *nvda;
    return inventory;
}

}  // namespace Orvanel::app
