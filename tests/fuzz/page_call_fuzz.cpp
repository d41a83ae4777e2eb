// Page calls through the bridge, one a line: "bar <request>", "wGetEqs
// <request>" or "wSetEqs <request>" (other lines are skipped). The program's
// folders lie in a temporary place (XDG_DATA_HOME, XDG_CONFIG_HOME, HOME and
// the engine's ORVANEL_CONFIG_PATH), made afresh for every input with one
// installed language and voice, or with nothing installed (a first start)
// when the input's first line is "empty"; the window is the headless web
// view. The background commands ("ready", "install", "uninstall") run at once
// on the calling thread, so that each input plays the same way every time.
//
// The data server is the demo directory with its archives and add-on, served
// from memory with basic authentication: the directory's addresses carry its
// user name and password (page_call_server), as the real one's do. Every
// transfer goes to it as the proxy of the environment, so nothing leaves the
// process: the directory fetch, the first voice, the updates, the installs
// with the credentials the directory gives back and the add-on all run.
//
// Every call ends, with or without an error that the binding logs; only the
// calls that the page bridge answers are answered, each once, with JSON text:
// "get_config" and "test_voice" (always true) through "bar", and "wGetEqs";
// every page message is "window.foo(<JSON>);"; the equaliser files stay in
// their voices' folders; and the data server's password appears in no line of
// the log, and in no reply or page message unless the page sent it itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <boost/json.hpp>

#include "app/app_config.hpp"
#include "app/app_folders.hpp"
#include "app/app_log.hpp"
#include "app/app_state.hpp"
#include "app/installed_packages.hpp"
#include "app/package_tasks.hpp"
#include "app/page_bridge.hpp"
#include "fuzz_support.hpp"
#include "memory_data_server.hpp"
#include "platform/folders.hpp"
#include "support/platform/fake_speech.hpp"
#include "support/platform/fake_web_view.hpp"
#include "support/demo_packages.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace Orvanel;
using fuzz::check;
namespace page_call_server = fuzz::page_call_server;

constexpr std::size_t max_calls = 16;

class no_shell final : public platform::shell {
public:
    bool open_address(const std::string& address) override { return platform::is_web_address(address); }
    bool open_file(const std::string&) override { return true; }
    bool has_program_for(const std::string&) override { return false; }
};

// The places, the data server and the environment of the whole run.
struct sandbox {
    sandbox() {
        test::write_demo_packages(test::standard_demo(), page_call_server::address(),
                                  [this](const std::string& name, const std::string& content) {
                                      server.put(name, content);
                                  });
        const std::string proxy = server.proxy_address();
        for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "http_proxy"})
            ::setenv(name, proxy.c_str(), 1);
        for (const char* name :
             {"NO_PROXY", "no_proxy", "ORVANEL_KESTRA_CA_FILE", "ORVANEL_DATA_PATH", "ORVANEL_KESTRA_LOCAL_FILE_KEY"})
            ::unsetenv(name);
        ::setenv("ORVANEL_KESTRA_DATA_SERVER_ADDRESS", (page_call_server::address() + "/app_server").c_str(), 1);
        ::setenv("HOME", (t / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (t / "share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (t / "config").c_str(), 1);
        // The engine's own configuration folder, relative to the working
        // folder unless it is given.
        ::setenv("ORVANEL_CONFIG_PATH", (t / "engine-config").c_str(), 1);
    }

    test::temp_folder t;
    fuzz::memory_data_server server{page_call_server::host, page_call_server::user, page_call_server::password};
};

template <typename task_type>
app::page_command_handler run_at_once() {
    return [](const std::string&, const json::object& args) {
        task_type task;
        task.args = args;
        if (const auto* context = args.if_contains("context")) task.context = *context;
        task.run();
    };
}

void install_handlers() {
    app::set_page_command_handler("ready", run_at_once<app::ready_task>());
    app::set_page_command_handler("install", run_at_once<app::install_task>());
    app::set_page_command_handler("uninstall", run_at_once<app::uninstall_task>());
}

// Fresh folders with one language and one voice and the configuration image
// of an earlier start, or nothing at all for a first start; the page services.
void start(no_shell& shell, platform::fake_speech_system& speech, bool first_start) {
    const platform::xdg_folders folders;
    fs::remove_all(*folders.common_data());
    fs::remove_all(*folders.user_data());
    app::lay_out_folders(folders);
    json::value image;
    if (!first_start) {
        test::data_folder_writer data(app::data_folder);
        data.add_language("ru", test::built_in_language("Russian"));
        data.add_voice("anna", test::voice_folder{"Anna", "Russian", 3, 0, std::nullopt, ""});
        image = json::parse(
            R"({"max_rate":2.0,"languages":{"rus":{"enabled":"true"}},"voices":{"anna":{"default_rate":1.0}}})");
    }
    {
        std::lock_guard lock(app::config_mutex);
        app::config_image = std::move(image);
    }
    app::app_shell = &shell;
    auto view = std::make_unique<platform::fake_web_view>();
    app::bind_page_functions(*view);
    {
        std::lock_guard lock(app::web_view_mutex);
        app::web_view = std::move(view);
    }
    app::eqs_store = std::make_unique<app::equaliser_store>(app::var_folder, app::tmp_folder,
                                                            [](const std::string& l) { app::log_line(l); });
    speech.tokens = {{"Orvanel-Kestra", "Anna"}};
    app::voice_test = std::make_unique<app::voice_tester>(app::voice_tester::services{
        &speech,
        [](const std::string& id) -> std::optional<std::string> {
            const auto info = app::find_installed_package(app::data_folder, id, "voice");
            if (!info) return std::nullopt;
            return info->name;
        },
        app::reply_to_page,
        [](const std::string& l) { app::log_line(l); },
    });
}

void stop() {
    app::voice_test.reset();
    app::eqs_store.reset();
    app::destroy_web_view();
    app::app_shell = nullptr;
    app::close_app_log();
}

void check_page_script(const std::string& script) {
    const std::string head = "window.foo(", tail = ");";
    check(script.compare(0, head.size(), head) == 0 && script.size() >= head.size() + tail.size() &&
              script.compare(script.size() - tail.size(), tail.size(), tail) == 0,
          "a page message calls window.foo", script);
    json::error_code ec;
    const auto message = json::parse(script.substr(head.size(), script.size() - head.size() - tail.size()), ec);
    check(!ec && message.is_object() && message.as_object().contains("command"), "a page message is JSON", script);
}

bool shows_password(std::string_view text) {
    return text.find(page_call_server::password) != std::string_view::npos ||
           text.find(page_call_server::written_password) != std::string_view::npos;
}

// Whether a value the page sent holds the password itself, in a text or a
// member name: what the program echoes of it (a context, a setting) may.
bool holds_password(const json::value& value) {
    if (const auto* text = value.if_string()) return shows_password(*text);
    if (const auto* array = value.if_array())
        return std::any_of(array->begin(), array->end(), [](const json::value& v) { return holds_password(v); });
    if (const auto* object = value.if_object())
        return std::any_of(object->begin(), object->end(), [](const json::key_value_pair& member) {
            return shows_password(member.key()) || holds_password(member.value());
        });
    return false;
}

// What the page bridge answers a call with, when it answers it at all.
enum class answer { none, json, true_value };

// The answer a well-formed call may get: "wGetEqs" with a voice name, "bar"
// with "get_config" or "test_voice" and its args object. The request is read
// as the bridge reads it; a call it refuses is never answered.
answer possible_answer(const std::string& name, const json::value& request) {
    const auto* array = request.if_array();
    if (array == nullptr || array->empty()) return answer::none;
    if (name == "wGetEqs") return (*array)[0].is_string() ? answer::json : answer::none;
    if (name != "bar") return answer::none;
    const auto* call = (*array)[0].if_object();
    if (call == nullptr || !call->contains("args") || !call->at("args").is_object()) return answer::none;
    const auto* command = call->if_contains("command");
    if (command == nullptr || !command->is_string()) return answer::none;
    if (*command == "get_config") return answer::json;
    if (*command == "test_voice") return answer::true_value;
    return answer::none;
}

// The variable folder holds nothing but voices/<voice>/eqs: a voice name from
// the page is one folder name or nothing.
void check_variable_folder() {
    for (const auto& e : fs::recursive_directory_iterator(app::var_folder)) {
        const auto relative = fs::relative(e.path(), app::var_folder);
        const auto depth = std::distance(relative.begin(), relative.end());
        const bool folder = fs::is_directory(fs::symlink_status(e.path()));
        const bool file = fs::is_regular_file(fs::symlink_status(e.path()));
        const bool in_place = *relative.begin() == "voices" &&
                              ((folder && depth <= 2) || (file && depth == 3 && relative.filename() == "eqs"));
        check(in_place, "the variable folder holds voices/<voice>/eqs only", relative.string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sandbox place;
    static const bool handlers = (install_handlers(), true);
    (void)handlers;
    const std::string input(reinterpret_cast<const char*>(data), size);
    no_shell shell;
    platform::fake_speech_system speech;
    start(shell, speech, input.rfind("empty\n", 0) == 0);
    auto* view = static_cast<platform::fake_web_view*>(app::web_view.get());

    // The answer each call may get, by id; whether the page sent the password.
    std::map<std::string, answer> answers;
    bool page_sent_password = shows_password(input);
    std::istringstream lines(input);
    std::size_t calls = 0;
    for (std::string line; calls < max_calls && std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string name = line.substr(0, space), request = line.substr(space + 1);
        if (name != "bar" && name != "wGetEqs" && name != "wSetEqs") continue;
        const std::string id = std::to_string(++calls);
        json::error_code ec;
        const json::value parsed = json::parse(request, ec);
        answers[id] = ec ? answer::none : possible_answer(name, parsed);
        page_sent_password = page_sent_password || (!ec && holds_password(parsed));
        view->call(name, id, request);
        speech.finish_speaking();
        view->run_pending();
    }

    std::set<std::string> answered;
    for (const auto& reply : view->replies()) {
        const auto expected = answers.find(reply.id);
        check(expected != answers.end() && expected->second != answer::none,
              "only get_config, test_voice and wGetEqs calls are answered", reply.id);
        check(answered.insert(reply.id).second, "a call is answered once", reply.id);
        json::error_code ec;
        (void)json::parse(reply.result, ec);
        check(reply.status == 0 && !ec, "an answer is JSON text", reply.result);
        check(expected->second != answer::true_value || reply.result == "true", "test_voice is answered true",
              reply.result);
        check(page_sent_password || !shows_password(reply.result), "no answer shows the password", reply.result);
    }
    for (const auto& script : view->scripts()) {
        check_page_script(script);
        check(page_sent_password || !shows_password(script), "no page message shows the password", script);
    }
    check_variable_folder();
    const std::string log_path = app::tmp_folder + "/app.log";
    stop();
    std::istringstream log(test::read_text(log_path));
    for (std::string line; std::getline(log, line);) check(!shows_password(line), "no log line shows the password", line);
    return 0;
}
