// The bridge between the web page and the program.
//
// The page calls "bar" with one object {"command", "args"}; the dispatcher reads
// the request strictly and hands the args to the command's handler (page_commands
// in app_state.hpp, compared exactly and in table order; an unknown word is
// ignored). The program talks to the page by evaluating "window.foo(<json>);".
//
// Threads: page_command_dispatcher, open_command, install_nvda_addon_command and
// set_page_command_handler run on the UI thread; build_page_script,
// post_page_message and send_status_message may be called from any thread.
#pragma once

#include "app/app_state.hpp"

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Orvanel::app {

// The handler bound to "bar". Errors leave it: the binding's guard logs them.
void page_command_dispatcher(const std::string& call_id, const std::string& request);

// Parses a page request as one strict JSON document (depth at most 32, no
// comments or trailing commas, valid UTF-8, nothing but white space after it);
// "Invalid json" (std::runtime_error) otherwise.
boost::json::value parse_page_request(std::string_view request);

// "window.foo(" + {"command": command, "args": args} in compact JSON + ");"
std::string build_page_script(const std::string& command, const boost::json::value& args);

// Answers a page call with JSON text (UI thread); nothing when there is no window.
void reply_to_page(const std::string& call_id, const std::string& result);

// Queues the page script for the UI thread; dropped when there is no window.
void post_page_message(const std::string& command, const boost::json::value& args);

// Posts the command "message" with the args {"id": status, "ok": text,
// "response": response}: "ok" only for a non-empty text, "response" only with it
// and a response. With add_function an object response gets "function": "foo".
void send_status_message(const std::string& status, const std::string& text,
                         std::optional<boost::json::value> response = std::nullopt, bool add_function = false);

// "open": opens the args' "url" in the browser. Only absolute http and https
// addresses are opened; anything else raises "Not a web address".
void open_command(const boost::json::object& args);

// "install_nvda_addon": hands the downloaded add-on file, when there is one, to
// the shell.
void install_nvda_addon_command();

// Replaces the handler of a command word or of a page function. A name that is
// not in the table raises std::invalid_argument.
void set_page_command_handler(std::string_view command, page_command_handler handler);
void set_page_function_handler(std::string_view name, page_function_handler handler);

// Runs one page call; an error that leaves it is logged as "Error: " + message
// and the program goes on. The call gets no reply.
void run_page_call(const std::function<void()>& call);

// Binds "bar" and the page functions to the web view, in that order.
void bind_page_functions(platform::web_view& view);

}  // namespace Orvanel::app
