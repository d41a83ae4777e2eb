// The reports the background tasks send the page: the "ask_server" message with
// the inventory of installed languages and voices (and the screen-reader state),
// and the error status of a failed task carrying that message as its response.
//
// Threads: task threads; the screen-reader state is read under its mutex and the
// messages are posted through the web view's dispatch.
#pragma once

#include <optional>
#include <string>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace Orvanel::app {

// {"il", "iv", "nvda"?} over the application's data folder.
boost::json::object build_app_inventory();

// Posts "ask_server" with the inventory and, when present, the context (which is
// emptied). A failure to build the inventory leaves.
void send_ask_server(std::optional<boost::json::value>& context);

// {"command": "ask_server", "args": ...}; the args fall back to empty lists when
// the inventory cannot be built. The context, when present, is added and emptied.
boost::json::object make_ask_server_message(std::optional<boost::json::value>& context);

// Posts the status `status` with "ok" and the ask_server message as its response.
void send_error_status(const std::string& status, std::optional<boost::json::value>& context);

}  // namespace Orvanel::app
