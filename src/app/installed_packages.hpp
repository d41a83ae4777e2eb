// Installed language and voice packages: one folder per package under the data
// folder ("languages/<id>" or "voices/<id>"), each with an ".info" file named by
// its type. Pure functions over the file system; safe from any thread.
#pragma once

#include <optional>
#include <string>

#include <boost/json/object.hpp>

namespace Orvanel::app {

struct installed_package_info {
    std::string name;
    std::string id;
    std::string language;  // a voice's language id; a language's own id
    int format = 0;
    int revision = 0;
};

// The name lower-cased (ASCII letters only) with every "-" made "_".
std::string package_id_from_name(const std::string& name);

// A copy of a directory entry with an "id" member, derived from its "name"
// when the entry has none.
boost::json::object with_package_id(const boost::json::object& entry);

// data_folder/<type>s/<id>. An id that is not one plain path component is
// refused with std::invalid_argument before anything is touched.
std::string package_folder(const std::string& data_folder, const std::string& id, const std::string& type);
std::string package_folder_of_entry(const std::string& data_folder, const boost::json::object& entry,
                                    const std::string& type);

// Reads folder/<type>.info; every error (missing file or key, bad number) leaves.
installed_package_info read_package_info(const std::string& folder, const std::string& type);

// The info of an installed package, or nothing when it is absent or unreadable.
std::optional<installed_package_info> find_installed_package(const std::string& data_folder, const std::string& id,
                                                             const std::string& type);

}  // namespace Orvanel::app
