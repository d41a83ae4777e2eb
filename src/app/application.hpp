// The application's process: lays out the folders, opens the log, creates the
// window, binds the page functions, shows the web application and runs the UI
// loop until the window closes. Call run_application on the thread that becomes
// the UI thread (main's), once at a time.
#pragma once

#include "platform/folders.hpp"
#include "platform/shell.hpp"
#include "platform/speech.hpp"
#include "platform/web_view.hpp"

#include <functional>
#include <memory>

namespace Orvanel::app {

// What the application needs of the platform.
struct app_platform {
    const platform::folders& folders;
    platform::shell& shell;
    std::function<std::unique_ptr<platform::web_view>()> make_web_view;
    // Runs after the window has gone, before the exit code is returned.
    std::function<void()> on_shutdown = {};
    // The speech system of the voice test; events are handed to the dispatcher
    // for the UI thread. None: the voice test answers every call at once.
    std::function<std::unique_ptr<platform::speech_system>(platform::ui_dispatcher)> make_speech = {};
};

// 0 after the window closed; 1 after an error, whose message went to standard
// error and, once the log is open, to the log as "Error: " + message.
int run_application(const app_platform& platform);

}  // namespace Orvanel::app
