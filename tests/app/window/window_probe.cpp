// orvanel-kestra with two page hooks filled in by the test: "ready" sends a
// status message from a thread of its own, as a background task does, and
// "wGetEqs" answers the page. Everything else is the program's own start-up.
#include "app/application.hpp"
#include "app/page_bridge.hpp"
#include "platform/gtk_web_view.hpp"

#include <thread>

int main() {
    using namespace Orvanel;
    std::thread task;
    app::set_page_command_handler("ready", [&task](const std::string&, const boost::json::object&) {
        if (task.joinable()) task.join();
        task = std::thread([] {
            app::send_status_message("probe", "from a task \xc3\xa9", boost::json::object{{"x", 1}}, true);
        });
    });
    app::set_page_function_handler("wGetEqs", [](const std::string& id, const std::string&) {
        app::web_view->resolve(id, 0, R"({"options":{},"order":[]})");
    });
    platform::xdg_folders folders;
    platform::gio_shell shell;
    app::app_platform platform{folders, shell, [] { return std::make_unique<platform::gtk_web_view>(); },
                               [&task] {
                                   if (task.joinable()) task.join();
                                   // The window has gone: this one is dropped.
                                   app::send_status_message("after", "closed");
                               }};
    return app::run_application(platform);
}
