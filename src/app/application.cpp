#include "app/application.hpp"

#include "app/app_folders.hpp"
#include "app/app_log.hpp"
#include "app/app_settings.hpp"
#include "app/app_state.hpp"
#include "app/page_bridge.hpp"

#include <iostream>

namespace Orvanel::app {

namespace {

void start_and_run(const app_platform& platform) {
    app_shell = &platform.shell;
    lay_out_folders(platform.folders);

    std::unique_ptr<platform::web_view> created = platform.make_web_view();
    platform::web_view* view = created.get();
    {
        std::unique_ptr<platform::web_view> previous;
        std::lock_guard lock(web_view_mutex);
        previous = std::exchange(web_view, std::move(created));
    }
    view->set_title(app_title);
    view->set_size(app_window_width, app_window_height, platform::size_hint::none);
    bind_page_functions(*view);
    view->navigate(web_app_address() + app_version);
    view->run();
}

void shut_down(const app_platform& platform) {
    destroy_web_view();
    if (platform.on_shutdown) platform.on_shutdown();
}

}  // namespace

int run_application(const app_platform& platform) {
    try {
        start_and_run(platform);
    } catch (const std::exception& e) {
        destroy_web_view();
        std::cerr << e.what() << std::endl;
        log_error(e.what());
        if (platform.on_shutdown) platform.on_shutdown();
        app_shell = nullptr;
        return 1;
    }
    shut_down(platform);
    app_shell = nullptr;
    return 0;
}

}  // namespace Orvanel::app
