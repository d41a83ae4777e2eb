// Page calls through the bridge, one a line: "bar <request>", "wGetEqs
// <request>" or "wSetEqs <request>" (other lines are skipped). The program's
// folders lie in a temporary place (XDG_DATA_HOME, XDG_CONFIG_HOME, HOME and
// the engine's ORVANEL_CONFIG_PATH), made afresh for every input with one
// installed language and voice; the window is the headless web view. The background commands ("ready",
// "install", "uninstall") run at once on the calling thread, so that each
// input plays the same way every time; their transfers go to a loopback port
// on which nothing listens (the data server's address and the proxies of the
// environment point there), so nothing leaves the machine.
//
// Every call ends, with or without an error that the binding logs; only
// "get_config", "test_voice" and "wGetEqs" are ever answered, with JSON text;
// every page message is "window.foo(<JSON>);"; the equaliser files stay in
// their voices' folders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <boost/json.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/app_config.hpp"
#include "app/app_folders.hpp"
#include "app/app_log.hpp"
#include "app/app_state.hpp"
#include "app/installed_packages.hpp"
#include "app/package_tasks.hpp"
#include "app/page_bridge.hpp"
#include "fuzz_support.hpp"
#include "platform/folders.hpp"
#include "support/platform/fake_speech.hpp"
#include "support/platform/fake_web_view.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace Orvanel;
using fuzz::check;

constexpr std::size_t max_calls = 16;

// A loopback port that refuses every connection: bound, never listening, and
// kept for the whole run so that nothing else takes it.
int refusing_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fuzz::fail("no loopback port");
    return ntohs(address.sin_port);
}

class no_shell final : public platform::shell {
public:
    bool open_address(const std::string& address) override { return platform::is_web_address(address); }
    bool open_file(const std::string&) override { return true; }
    bool has_program_for(const std::string&) override { return false; }
};

// The places and the environment of the whole run.
struct sandbox {
    sandbox() {
        const std::string nowhere = "http://127.0.0.1:" + std::to_string(refusing_port());
        for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "http_proxy"})
            ::setenv(name, nowhere.c_str(), 1);
        for (const char* name :
             {"NO_PROXY", "no_proxy", "ORVANEL_KESTRA_CA_FILE", "ORVANEL_DATA_PATH", "ORVANEL_KESTRA_LOCAL_FILE_KEY"})
            ::unsetenv(name);
        ::setenv("ORVANEL_KESTRA_DATA_SERVER_ADDRESS", (nowhere + "/app_server").c_str(), 1);
        ::setenv("HOME", (t / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (t / "share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (t / "config").c_str(), 1);
        // The engine's own configuration folder, relative to the working
        // folder unless it is given.
        ::setenv("ORVANEL_CONFIG_PATH", (t / "engine-config").c_str(), 1);
    }

    test::temp_folder t;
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

// Fresh folders with one language and one voice, the configuration image of
// an earlier start and the page services.
void start(no_shell& shell, platform::fake_speech_system& speech) {
    const platform::xdg_folders folders;
    fs::remove_all(*folders.common_data());
    fs::remove_all(*folders.user_data());
    app::lay_out_folders(folders);
    test::data_folder_writer data(app::data_folder);
    data.add_language("ru", test::built_in_language("Russian"));
    data.add_voice("anna", test::voice_folder{"Anna", "Russian", 3, 0, std::nullopt, ""});
    {
        std::lock_guard lock(app::config_mutex);
        app::config_image = json::parse(
            R"({"max_rate":2.0,"languages":{"rus":{"enabled":"true"}},"voices":{"anna":{"default_rate":1.0}}})");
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
    no_shell shell;
    platform::fake_speech_system speech;
    start(shell, speech);
    auto* view = static_cast<platform::fake_web_view*>(app::web_view.get());

    // The calls that may be answered, by id.
    std::set<std::string> answerable;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::size_t calls = 0;
    for (std::string line; calls < max_calls && std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string name = line.substr(0, space), request = line.substr(space + 1);
        if (name != "bar" && name != "wGetEqs" && name != "wSetEqs") continue;
        const std::string id = std::to_string(++calls);
        if (name != "wSetEqs") answerable.insert(id);
        view->call(name, id, request);
        speech.finish_speaking();
        view->run_pending();
    }

    for (const auto& reply : view->replies()) {
        check(answerable.count(reply.id) == 1, "only bar and wGetEqs calls are answered", reply.id);
        json::error_code ec;
        (void)json::parse(reply.result, ec);
        check(reply.status == 0 && !ec, "an answer is JSON text", reply.result);
    }
    for (const auto& script : view->scripts()) check_page_script(script);
    check_variable_folder();
    stop();
    return 0;
}
