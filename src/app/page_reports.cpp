/*
 * Builds the inventory of installed packages and sends it to the page as "ask_server", either
 * directly or wrapped as the response of an error status. Any context passed in is added once and
 * then emptied, so a second report made with the same optional carries none.
 */
#include "app/page_reports.hpp"

#include <boost/json/array.hpp>

#include "app/app_log.hpp"
#include "app/app_state.hpp"
#include "app/inventory.hpp"
#include "app/page_bridge.hpp"

namespace Orvanel::app {

namespace {

std::optional<boost::json::object> screen_reader_report() {
    std::lock_guard lock(screen_reader_mutex);
    // When there is no add-on file the check has not finished, and the inventory gets no
    // screen-reader part.
    if (!screen_reader_state.addon_file) return std::nullopt;
    return boost::json::object{{"addon_version", screen_reader_state.addon_version.value_or("")},
                               {"nvda_installed", screen_reader_state.nvda_installed},
                               {"addon_installed", screen_reader_state.addon_installed}};
}

void add_context(boost::json::object& args, std::optional<boost::json::value>& context) {
    if (context) args["context"] = *context;
    // The context is emptied even when it was absent, so the caller's optional is always empty
    // afterwards.
    context.reset();
}

}  // namespace

boost::json::object build_app_inventory() {
    return build_inventory(data_folder, screen_reader_report(), [](const std::string& line) { log_line(line); });
}

void send_ask_server(std::optional<boost::json::value>& context) {
    boost::json::object args = build_app_inventory();
    add_context(args, context);
    post_page_message("ask_server", args);
}

boost::json::object make_ask_server_message(std::optional<boost::json::value>& context) {
    // These empty lists are what the page receives if the inventory below cannot be built.
    boost::json::object args{{"il", boost::json::array()}, {"iv", boost::json::array()}};
    try {
        args = build_app_inventory();
    } catch (const std::exception&) {
        // The page still learns that the task ended; the lists stay empty.
    }
    add_context(args, context);
    return {{"command", "ask_server"}, {"args", std::move(args)}};
}

void send_error_status(const std::string& status, std::optional<boost::json::value>& context) {
    send_status_message(status, "ok", boost::json::value(make_ask_server_message(context)), true);
}

}  // namespace Orvanel::app
