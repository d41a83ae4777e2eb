// The inventory of installed packages that the page receives after every
// background command: "il" (languages), "iv" (voices) and, once the screen-reader
// check has run, "nvda". Runs on task threads; reads the folders without a lock.
#pragma once

#include "app/log_function.hpp"

#include <functional>
#include <optional>
#include <string>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace Orvanel::app {

// {"id", "version": {"major", "minor"}} for each installed package folder of a
// type, in name order. A folder whose ".info" cannot be read is left out and
// logged as "Error reading info: <message>".
boost::json::array list_installed(const std::string& data_folder, const std::string& type, const log_function& log);

// {"il": [...], "iv": [...]} and "nvda" when a screen-reader report is given.
boost::json::object build_inventory(const std::string& data_folder, const std::optional<boost::json::object>& nvda,
                                    const log_function& log);

}  // namespace Orvanel::app
