// The application's process-wide state, all in one place. Built before main
// runs and released after it returns.
//
// Who may touch what:
//   - the folder paths are set by start-up and read-only afterwards (any thread);
//   - web_view is set and cleared on the UI thread under web_view_mutex; other
//     threads reach the page only through post_page_message (page_bridge.hpp),
//     which holds the mutex while it queues; the UI thread reads web_view
//     without the lock, since only the UI thread clears it;
//   - config_image and screen_reader_state are shared with
//     background tasks under their own mutex; each mutex is held only around one
//     copy or assignment, and never two of them at once;
//   - the page tables, app_shell, speech, voice_test and eqs_store belong to the
//     UI thread;
//   - the current package directory is kept by directory_fetch.hpp;
//   - app_log is written through app_log.hpp only.
// The newest background task and its thread join this state with the task runner.
#pragma once

#include "app/equaliser_store.hpp"
#include "app/voice_test.hpp"
#include "platform/shell.hpp"
#include "platform/speech.hpp"
#include "platform/web_view.hpp"

#include <boost/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvanel::app {

extern std::ofstream app_log;
extern std::mutex app_log_mutex;

extern std::unique_ptr<platform::web_view> web_view;
extern std::mutex web_view_mutex;

extern std::mutex config_mutex;
extern boost::json::value config_image;


struct screen_reader_state_t {
    std::optional<std::string> addon_file;
    std::optional<std::string> addon_version;
    // The directory's checksum of the recorded file (base64 MD5), checked again
    // before the file is handed to the shell.
    std::string addon_md5;
    bool nvda_installed = false;
    bool addon_installed = false;
};
extern std::mutex screen_reader_mutex;
extern screen_reader_state_t screen_reader_state;

extern std::string app_folder;
extern std::string var_folder;
extern std::string tmp_folder;
extern std::string data_folder;
extern std::string languages_folder;
extern std::string voices_folder;
extern std::string config_file;
extern std::string config_new_file;
extern std::string addon_folder;

// The desktop shell that "open" and the add-on hand-over use.
extern platform::shell* app_shell;

// The handlers of the page's "bar" commands, in the order the words are compared.
using page_command_handler = std::function<void(const std::string& call_id, const boost::json::object& args)>;
extern std::vector<std::pair<std::string, page_command_handler>> page_commands;

// The handlers of the page functions bound beside "bar" ("wGetEqs", "wSetEqs").
using page_function_handler = std::function<void(const std::string& call_id, const std::string& request)>;
extern std::vector<std::pair<std::string, page_function_handler>> page_functions;

// The speech system the voice test speaks through, the voice test itself (its
// pending call and kept voice) and the equaliser settings by voice.
extern std::unique_ptr<platform::speech_system> speech;
extern std::unique_ptr<voice_tester> voice_test;
extern std::unique_ptr<equaliser_store> eqs_store;

// Deletes the web view under web_view_mutex; queued page messages go with it.
void destroy_web_view();

}  // namespace Orvanel::app
