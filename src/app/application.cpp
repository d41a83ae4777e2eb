#include "app/application.hpp"

#include "app/app_folders.hpp"
#include "app/app_log.hpp"
#include "app/app_settings.hpp"
#include "app/app_state.hpp"
#include "app/async_task.hpp"
#include "app/installed_packages.hpp"
#include "app/page_bridge.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace Orvanel::app {

namespace {

// How long shut-down waits for a running task to end once it was asked to stop.
constexpr std::chrono::milliseconds task_stop_limit{10000};

void dispatch_to_ui(std::function<void()> fn) {
    std::lock_guard lock(web_view_mutex);
    if (web_view) web_view->dispatch(std::move(fn));
}

void create_page_services(const app_platform& platform) {
    eqs_store = std::make_unique<equaliser_store>(var_folder, tmp_folder, [](const std::string& l) { log_line(l); });
    if (platform.make_speech) speech = platform.make_speech(dispatch_to_ui);
    voice_test = std::make_unique<voice_tester>(voice_tester::services{
        speech.get(),
        [](const std::string& id) -> std::optional<std::string> {
            const auto info = find_installed_package(data_folder, id, "voice");
            if (!info) return std::nullopt;
            return info->name;
        },
        reply_to_page,
        [](const std::string& l) { log_line(l); },
    });
}

// Stops the background tasks, then releases the page services. A task that
// does not end in time would touch released state: the process ends at once.
void release_page_services() {
    if (!background_tasks().shut_down(task_stop_limit)) {
        log_line("A background task did not stop in time");
        close_app_log();
        std::_Exit(0);
    }
    voice_test.reset();
    speech.reset();
    eqs_store.reset();
}

void start_and_run(const app_platform& platform) {
    app_shell = &platform.shell;
    lay_out_folders(platform.folders);
    background_tasks().set_log([](const std::string& l) { log_line(l); });
    create_page_services(platform);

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
    release_page_services();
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
        release_page_services();
        if (platform.on_shutdown) platform.on_shutdown();
        app_shell = nullptr;
        return 1;
    }
    shut_down(platform);
    app_shell = nullptr;
    return 0;
}

}  // namespace Orvanel::app
