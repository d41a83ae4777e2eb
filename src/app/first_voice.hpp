// What the ready task queues for installation: a first language and voice chosen
// from the page's accepted-language list and the directory's default voices when
// no voice is installed yet, or else the installed packages that the directory
// has in newer versions. Pure work over the directory and the data folder; runs
// on the ready task's thread.
#pragma once

#include "app/log_function.hpp"

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace Orvanel::app {

struct language_preference {
    std::string language;  // lower case
    std::string region;    // upper case, may be empty
    float q = 1.0f;
};

struct install_queue_entry {
    boost::json::object entry;  // a directory entry with its package id
    std::string type;           // "language" or "voice"
};

using install_queue = std::deque<install_queue_entry>;

// The preferences of the "wvlangs" argument ("en-US,en;q=0.9"), heaviest first,
// then en/US with weight 0.
std::vector<language_preference> parse_display_languages(const boost::json::object& args, const log_function& log);
void sort_language_preferences(std::vector<language_preference>& list);

// Queues a language and one of its voices when no voice is installed.
void choose_first_voice(const boost::json::value& directory, const boost::json::object& args,
                        const std::string& data_folder, install_queue& queue, const log_function& log);

// Queues the installed languages, and the installed voices under them, that are
// outdated.
void check_updates(const boost::json::value& directory, const std::string& data_folder, install_queue& queue,
                   const log_function& log);
bool check_package_update(const boost::json::object& entry, const std::string& type, const std::string& data_folder,
                          install_queue& queue, const log_function& log);

}  // namespace Orvanel::app
