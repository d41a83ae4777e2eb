/*
 * Maps directory entries and package names onto package folders and reads their info files. An id
 * comes from the entry's own "id" or from its name through package_id_from_name. package_folder
 * refuses any id that is not one plain path component before joining it under the data folder.
 * read_package_info parses the INI info file with Boost.PropertyTree and fills in the id and
 * language that later lookups compare against.
 */
#include "app/installed_packages.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

// GCC 12 reports a false maybe-uninitialized inside the property tree's number
// translator when it is inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "core/path.hpp"
#include "core/json_access.hpp"

namespace Orvanel::app {

namespace {

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// For example "Pt-BR" becomes "pt_br"; bytes outside ASCII letters are left as they are.
std::string package_id_from_name(const std::string& name) {
    std::string id = ascii_lower(name);
    for (char& c : id)
        if (c == '-') c = '_';
    return id;
}

boost::json::object with_package_id(const boost::json::object& entry) {
    // An id already present is kept unchanged, not lower-cased.
    boost::json::object copy = entry;
    if (!copy.contains("id")) {
        const std::string name(json_as_string(json_member(entry, "name")));
        copy["id"] = package_id_from_name(name);
    }
    return copy;
}

std::string package_folder(const std::string& data_folder, const std::string& id, const std::string& type) {
    if (!is_plain_path_component(id)) throw std::invalid_argument("Invalid package id: \"" + id + "\"");
    return path_join(path_join(data_folder, type + "s"), id);
}

std::string package_folder_of_entry(const std::string& data_folder, const boost::json::object& entry,
                                    const std::string& type) {
    return package_folder(data_folder, std::string(json_as_string(json_member(entry, "id"))), type);
}

installed_package_info read_package_info(const std::string& folder, const std::string& type) {
    namespace pt = boost::property_tree;
    pt::ptree tree;
    {
        std::ifstream in(path_join(folder, type + ".info"));
        // A missing file leaves the tree empty, so the get of "name" below throws rather than this
        // open.
        if (in.is_open()) pt::ini_parser::read_ini(in, tree);
    }
    installed_package_info info;
    info.name = tree.get<std::string>("name");
    info.format = tree.get<int>("format");
    info.revision = tree.get<int>("revision");
    // A present android_id is only lower-cased, while an id derived from the name also has each
    // "-" turned into "_".
    info.id = ascii_lower(tree.get<std::string>("android_id", ""));
    if (info.id.empty()) info.id = package_id_from_name(info.name);
    info.language = type == "voice" ? package_id_from_name(tree.get<std::string>("language")) : info.id;
    return info;
}

std::optional<installed_package_info> find_installed_package(const std::string& data_folder, const std::string& id,
                                                             const std::string& type) {
    if (!is_plain_path_component(id)) return std::nullopt;  // no such folder can exist
    const std::string folder = package_folder(data_folder, id, type);
    if (!std::filesystem::is_directory(folder)) return std::nullopt;
    // Any failure while reading the info, property-tree errors included, answers nothing.
    try {
        return read_package_info(folder, type);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace Orvanel::app
