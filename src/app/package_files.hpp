// The file work of installing and removing packages: the up-to-date check,
// unpacking an archive into tmp/package, swapping it into the package's place
// with the previous folder kept aside, and removing a package folder through
// tmp/remove. Runs on task threads; callers serialise the use of the "tmp" work
// files with the process-wide work lock.
#pragma once

#include "app/log_function.hpp"

#include <cstdint>
#include <functional>
#include <string>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace Orvanel::app {

// Strict RFC 4648 base64: the alphabet, a length that is a non-zero multiple of
// four, at most two "=" at the end. std::runtime_error "Error decoding base64".
std::string decode_base64(const std::string& text);

// True when the installed package is at least the directory entry's version.
// An unreadable ".info" is logged as "Error reading info: ..." and answers false.
bool is_up_to_date(const std::string& data_folder, const boost::json::object& entry, const std::string& type,
                   const log_function& log);

// True for an archive entry name that stays inside the folder it is unpacked to:
// relative, no ".." element, no back-slash, no control character.
bool is_safe_entry_name(const std::string& name);

class zip_archive;

// Unpacks the archive into tmp/package (cleared first) and answers that folder.
// Every entry name is checked before the first file is written: a name that
// would leave the folder, a link or a special file refuses the whole archive.
std::string extract_package(const std::string& archive, const std::string& tmp_folder, const log_function& log);
// The same for an archive that is already open.
std::string extract_package(const zip_archive& archive, const std::string& tmp_folder, const log_function& log);

// Moves the unpacked folder to the entry's package folder; the previous folder
// goes to tmp/old-package and comes back when the move fails.
void move_package_into_place(const std::string& data_folder, const std::string& tmp_folder,
                             const boost::json::object& entry, const std::string& type, const std::string& unpacked);

// Removes a package folder by renaming it to tmp/remove and deleting that.
void remove_package(const std::string& data_folder, const std::string& tmp_folder, const std::string& id,
                    const std::string& type);

// True when an installed voice other than unreadable ones belongs to the language.
bool is_language_needed(const std::string& data_folder, const std::string& language_id, const log_function& log);

}  // namespace Orvanel::app
