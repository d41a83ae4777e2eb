/*
 * Routes calls from the page to the program and messages from the program back to the page. The
 * view binds "bar" to page_command_dispatcher, which parses the request, takes the first array
 * element's command and args, and runs the first page_commands entry with that word. Page
 * functions are bound by name, and their handler is looked up again on each call. Every bound call
 * runs inside run_page_call, so an exception is logged instead of leaving the binding. Messages to
 * the page are scripts built by build_page_script and queued for the UI thread under
 * web_view_mutex.
 */
#include "app/page_bridge.hpp"

#include "app/app_config.hpp"
#include "app/app_log.hpp"
#include "app/app_settings.hpp"
#include "app/async_task.hpp"
#include "app/package_tasks.hpp"
#include "app/package_download.hpp"
#include "core/json_access.hpp"

#include <stdexcept>

namespace Orvanel::app {

namespace json = boost::json;

namespace {

// Each use creates a new task object of the given type and starts it with its own copy of the
// args. The call id is not used, so these commands get no direct reply; the page hears back
// through status messages.
template <typename task_type>
page_command_handler start_task() {
    return [](const std::string&, const json::object& args) {
        start_background_task(std::make_shared<task_type>(), json::value(args));
    };
}

// Searches in table order and returns the first entry with that name. The error text is the prefix
// followed by the name, for example "Unknown page command: x".
template <typename handler>
handler& handler_slot(std::vector<std::pair<std::string, handler>>& table, std::string_view name,
                      const char* unknown) {
    for (auto& [word, slot] : table)
        if (word == name) return slot;
    throw std::invalid_argument(unknown + std::string(name));
}

}  // namespace

// This table fixes which command words exist. set_page_command_handler can replace an entry's
// handler but can never add a word.
std::vector<std::pair<std::string, page_command_handler>> page_commands = {
    {"ready", start_task<ready_task>()},
    {"install", start_task<install_task>()},
    {"uninstall", start_task<uninstall_task>()},
    {"open", [](const std::string&, const json::object& args) { open_command(args); }},
    {"get_config", [](const std::string& id, const json::object& args) { get_config_command(id, args); }},
    {"set_config", [](const std::string&, const json::object& args) { set_config_command(args); }},
    {"test_voice",
     [](const std::string& id, const json::object& args) {
         // Without a voice tester the call is dropped and the page call gets no reply.
         if (voice_test) voice_test->test_voice_command(id, args);
     }},
    {"stop_test",
     [](const std::string&, const json::object&) {
         if (voice_test) voice_test->stop_test();
     }},
    {"install_nvda_addon", [](const std::string&, const json::object&) { install_nvda_addon_command(); }},
};

std::vector<std::pair<std::string, page_function_handler>> page_functions = {
    {"wGetEqs",
     [](const std::string& id, const std::string& request) {
         // The handler's text is the reply; without an eqs store no reply is sent.
         if (eqs_store) reply_to_page(id, eqs_store->get_eqs_handler(request));
     }},
    {"wSetEqs",
     [](const std::string&, const std::string& request) {
         if (eqs_store) eqs_store->set_eqs_handler(request);
     }},
};

json::value parse_page_request(std::string_view request) {
    json::parse_options options;  // depth 32, strict
    json::error_code ec;
    json::value value = json::parse(request, ec, json::storage_ptr(), options);
    // The error code form turns every parse failure into the same "Invalid json" message.
    if (ec) throw std::runtime_error("Invalid json");
    return value;
}

void page_command_dispatcher(const std::string& call_id, const std::string& request) {
    log_line("Called bar with: " + redacted_text(request));
    const json::value parsed = parse_page_request(request);
    // The request must be an array whose first element is an object; any later elements are
    // ignored. A wrong shape throws from the json_ helpers.
    const json::object& call = json_as_object(json_element(json_as_array(parsed), 0));
    const std::string command(json_as_string(json_member(call, "command")));
    const json::object args = json_as_object(json_member(call, "args"));
    for (const auto& [word, handler] : page_commands) {
        if (word == command) {
            // A copy, so that a handler that replaces itself keeps running.
            page_command_handler run = handler;
            run(call_id, args);
            return;
        }
    }
}

std::string build_page_script(const std::string& command, const json::value& args) {
    json::object message;
    message["command"] = command;
    message["args"] = args;
    // For example, "message" with args {"id":"x"} gives
    // window.foo({"command":"message","args":{"id":"x"}});.
    return "window.foo(" + json::serialize(message) + ");";
}

void reply_to_page(const std::string& call_id, const std::string& result) {
    // The call is resolved with status 0 and the result as JSON text.
    if (web_view) web_view->resolve(call_id, 0, result);
}

void post_page_message(const std::string& command, const json::value& args) {
    // The script is serialised before the lock is taken, so the mutex is held only for the
    // web_view check and the queueing.
    std::string script = build_page_script(command, args);
    std::lock_guard lock(web_view_mutex);
    if (!web_view) return;
    web_view->dispatch([script = std::move(script)] {
        // On the UI thread, which alone clears web_view.
        if (web_view) web_view->eval(script);
    });
}

void send_status_message(const std::string& status, const std::string& text, std::optional<json::value> response,
                         bool add_function) {
    json::object args;
    args["id"] = status;
    // For example, ("installing", "") posts {"id":"installing"} alone. send_error_status passes
    // "ok" with a response and add_function set.
    if (!text.empty()) {
        args["ok"] = text;
        if (response) {
            if (add_function) {
                // Only an object response gets the extra member; any other JSON kind is passed on
                // unchanged.
                if (json::object* object = response->if_object()) (*object)["function"] = "foo";
            }
            args["response"] = std::move(*response);
        }
    }
    post_page_message("message", args);
}

void open_command(const json::object& args) {
    const std::string url(json_as_string(json_member(args, "url")));
    // The address is checked before the shell, so a bad address throws even when there is no
    // shell.
    if (!platform::is_web_address(url)) throw std::invalid_argument("Not a web address");
    if (app_shell != nullptr) app_shell->open_address(url);
}

void install_nvda_addon_command() {
    // Both values are copied under the lock, so the checksum check and the shell call run without
    // holding screen_reader_mutex.
    std::optional<std::string> file;
    std::string md5;
    {
        std::lock_guard lock(screen_reader_mutex);
        file = screen_reader_state.addon_file;
        md5 = screen_reader_state.addon_md5;
    }
    // When there is no downloaded add-on or no shell, the command does nothing.
    if (!file || app_shell == nullptr) return;
    // The file could have changed on disk since it was checked: only the add-on
    // the directory describes is handed over.
    if (!file_matches_md5(*file, md5)) throw std::runtime_error("The add-on file does not match its checksum");
    app_shell->open_file(*file);
}

void set_page_command_handler(std::string_view command, page_command_handler handler) {
    handler_slot(page_commands, command, "Unknown page command: ") = std::move(handler);
}

void set_page_function_handler(std::string_view name, page_function_handler handler) {
    handler_slot(page_functions, name, "Unknown page function: ") = std::move(handler);
}

void run_page_call(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        log_error(e.what());
    } catch (...) {
        // Exceptions not derived from std::exception are also kept from leaving the binding.
        log_error("Unknown error");
    }
}

void bind_page_functions(platform::web_view& view) {
    view.bind("bar", [](const std::string& id, const std::string& request) {
        run_page_call([&] { page_command_dispatcher(id, request); });
    });
    for (const auto& entry : page_functions) {
        // The name is copied into the lambda, which looks the handler up again at call time so
        // that later replacements take effect.
        const std::string name = entry.first;
        view.bind(name, [name](const std::string& id, const std::string& request) {
            run_page_call([&] {
                // A copy, so that a handler that replaces itself keeps running.
                page_function_handler run = handler_slot(page_functions, name, "Unknown page function: ");
                run(id, request);
            });
        });
    }
}

}  // namespace Orvanel::app
