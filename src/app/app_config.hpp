// The engine holder and the configuration image: the application builds an
// engine over its data folder, exports the engine's settings as one JSON value
// (the image the page edits) and writes the page's edits into config.json,
// which every engine reads when it is built.
//
// Threads: create_engine and load_app_config run on task threads; the page
// commands on the UI thread. config_mutex is held only to copy the image in or
// out, the engine holder's mutex only to exchange the pointer.
#pragma once

#include <memory>
#include <string>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace Orvanel {
class engine;
}

namespace Orvanel::app {

// Builds a new engine over the data folder and publishes it in the engine
// holder. Throws what the engine's construction throws.
std::shared_ptr<engine> create_engine();

// Rebuilds the engine and replaces the configuration image; never throws. A
// failure is logged ("loading config") and leaves an empty image.
void load_app_config();

// "get_config": answers the call with the image, the args' "target" and the
// directory's languages and voices with their package ids. The page never sees
// a password: their addresses are handed over without user information.
void get_config_command(const std::string& call_id, const boost::json::object& args);

// A package entry from the page with the user information of its "dataUrl" put
// back when that address is the "dataUrl" of an entry of the directory as
// "get_config" handed it over (without user information). Any other address
// stays as the page gave it, so credentials go only where the directory sends them.
boost::json::object with_directory_credentials(boost::json::object entry, const boost::json::value& directory);

// "set_config": merges the args' "config" into the image (at the top, or under
// the language or voice that "target" names) and saves the whole image. The
// image changes only when config.json was written; failures are logged
// ("saving config").
void set_config_command(const boost::json::object& args);

}  // namespace Orvanel::app
