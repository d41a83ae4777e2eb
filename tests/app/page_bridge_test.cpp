#include "app/equaliser_store.hpp"
#include "app_fixture.hpp"
#include "support/demo_packages.hpp"

#include <thread>

namespace Orvanel::app::test {
namespace {

namespace json = boost::json;
using lines = std::vector<std::string>;

class page_bridge : public app_fixture {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        for (auto& [word, handler] : page_commands) {
            if (word == "open" || word == "install_nvda_addon") continue;
            handler = [this, word = word](const std::string& id, const json::object& args) {
                dispatched_.push_back(word + " " + id + " " + json::serialize(args));
            };
        }
        bind_page_functions(*view_);
    }

    // One row of a table: the request, what it brought about, and the log lines
    // after "Called bar with: " and the request.
    struct call_case {
        std::string request;
        std::vector<std::string> effects;
        lines logged_after_call;
    };

    // Plays one call on a fresh log and checks what the log holds.
    void call_bar(const call_case& c) {
        ASSERT_TRUE(open_app_log(log_path()));
        EXPECT_TRUE(view_->call("bar", "7", c.request));
        lines expected{"Called bar with: " + c.request};
        expected.insert(expected.end(), c.logged_after_call.begin(), c.logged_after_call.end());
        // A request with a line end in it spans lines of its own in the log.
        if (c.request.find('\n') == std::string::npos) {
            EXPECT_EQ(log_lines(), expected) << c.request;
        }
    }

    std::vector<std::string> dispatched_;
};

// The args of a request whose whole document is nested to the given depth: the
// outer array, the call object and the args object take three levels.
std::string nested_args(int depth) {
    std::string open(static_cast<std::size_t>(depth - 3), '['), close(static_cast<std::size_t>(depth - 3), ']');
    return R"({"a":)" + open + "1" + close + "}";
}

std::string nested(int depth) { return R"([{"command":"ready","args":)" + nested_args(depth) + "}]"; }

TEST_F(page_bridge, requests_are_read_strictly_and_dispatched_by_exact_word) {
    const call_case cases[] = {
        {R"([{"command":"ready","args":{"a":1}}])", {R"(ready 7 {"a":1})"}, {}},
        {R"([{"command":"install","args":{},"more":2},{"x":1}])", {"install 7 {}"}, {}},
        {"[{\"command\":\"uninstall\",\"args\":{}}] \n\t\r", {"uninstall 7 {}"}, {}},
        {R"([{"command":"get_config","args":{"target":"x"}}])", {R"(get_config 7 {"target":"x"})"}, {}},
        {R"([{"command":"stop_test","args":{}}])", {"stop_test 7 {}"}, {}},
        {nested(32), {"ready 7 " + nested_args(32)}, {}},
        {nested(33), {}, {"Error: Invalid json"}},
        {"not json", {}, {"Error: Invalid json"}},
        {"", {}, {"Error: Invalid json"}},
        {R"([{"command":"ready","args":{}},])", {}, {"Error: Invalid json"}},
        {R"([{"command":"ready","args":{}}] x)", {}, {"Error: Invalid json"}},
        {R"([{"command":"ready","args":{}}][])", {}, {"Error: Invalid json"}},
        {"/* c */[{\"command\":\"ready\",\"args\":{}}]", {}, {"Error: Invalid json"}},
        {"[{\"command\":\"ready\",\"args\":{\"a\":\"\xff\"}}]", {}, {"Error: Invalid json"}},
        {R"([{"command":"ready","args":{"a":NaN}}])", {}, {"Error: Invalid json"}},
        {R"({"command":"ready","args":{}})", {}, {"Error: value is not an array"}},
        {"[]", {}, {"Error: out of range"}},
        {R"(["ready"])", {}, {"Error: value is not an object"}},
        {R"([{"args":{}}])", {}, {"Error: out of range"}},
        {R"([{"command":1,"args":{}}])", {}, {"Error: value is not a string"}},
        {R"([{"command":"open"}])", {}, {"Error: out of range"}},
        {R"([{"command":"ready"}])", {}, {"Error: out of range"}},
        {R"([{"command":"ready","args":[]}])", {}, {"Error: value is not an object"}},
        {R"([{"command":"ready","args":null}])", {}, {"Error: value is not an object"}},
        {R"([{"command":"Ready","args":{}}])", {}, {}},
        {R"([{"command":"ready ","args":{}}])", {}, {}},
        {R"([{"command":"","args":{}}])", {}, {}},
        {R"([{"command":"message","args":{}}])", {}, {}},
    };
    for (const auto& c : cases) {
        dispatched_.clear();
        call_bar(c);
        EXPECT_EQ(dispatched_, c.effects) << c.request;
    }
    EXPECT_TRUE(view_->replies().empty());
    EXPECT_TRUE(view_->scripts().empty());
}

// The request is logged with the password of every address in it hidden, also
// when it is no JSON at all; the command still gets the request as sent.
TEST_F(page_bridge, the_logged_request_hides_the_passwords_of_its_addresses) {
    const call_case cases[] = {
        {R"([{"command":"install","args":{"voice":{"dataUrl":"http://orvapp:s3cret@127.0.0.1:8/anna.zip"}}}])",
         {R"(install 7 {"voice":{"dataUrl":"http://orvapp:s3cret@127.0.0.1:8/anna.zip"}})"},
         {R"([{"command":"install","args":{"voice":{"dataUrl":"http://orvapp:***@127.0.0.1:8/anna.zip"}}}])"}},
        {R"([{"command":"install","args":{"language":{"dataUrl":"https://u:s3cret@h"},"voice":{"dataUrl":"https:\/\/u:s3cret@h\/v.zip"}}}])",
         {R"(install 7 {"language":{"dataUrl":"https://u:s3cret@h"},"voice":{"dataUrl":"https://u:s3cret@h/v.zip"}})"},
         {R"([{"command":"install","args":{"language":{"dataUrl":"https://u:***@h"},"voice":{"dataUrl":"https:\/\/u:***@h\/v.zip"}}}])"}},
        {R"([{"command":"install","args":{"voice":"https://u:s3cret@h)", {},
         {R"([{"command":"install","args":{"voice":"https://u:***@h)", "Error: Invalid json"}},
        // The address in the other spellings of JSON: the password goes, the
        // rest stays as the page wrote it.
        {R"([{"command":"install","args":{"voice":{"dataUrl":"http:\u002f\u002fu:s3cret@h/x.zip"}}}])",
         {R"(install 7 {"voice":{"dataUrl":"http://u:s3cret@h/x.zip"}})"},
         {R"([{"command":"install","args":{"voice":{"dataUrl":"http:\u002f\u002fu:***@h/x.zip"}}}])"}},
        {R"([{"command":"install","args":{"voice":{"dataUrl":"http://u:s3cret\u0040h/x.zip"}}}])",
         {R"(install 7 {"voice":{"dataUrl":"http://u:s3cret@h/x.zip"}})"},
         {R"([{"command":"install","args":{"voice":{"dataUrl":"http://u:***\u0040h/x.zip"}}}])"}},
        {R"([{"command":"install","args":{"voice":{"dataUrl":"http:/\/u:s3cret@h/x.zip"}}}])",
         {R"(install 7 {"voice":{"dataUrl":"http://u:s3cret@h/x.zip"}})"},
         {R"([{"command":"install","args":{"voice":{"dataUrl":"http:/\/u:***@h/x.zip"}}}])"}},
        {R"([{"command":"install","args":{"voice":{"dataUrl":"x://http://u:s3cret@h/"}}}])",
         {R"(install 7 {"voice":{"dataUrl":"x://http://u:s3cret@h/"}})"},
         {R"([{"command":"install","args":{"voice":{"dataUrl":"x://http://u:***@h/"}}}])"}},
        {R"([{"command":"install","args":{"voice":{"dataUrl":"\u0068ttp:\/\u002Fu:s3\u0063ret\u0040h"}}}])",
         {R"(install 7 {"voice":{"dataUrl":"http://u:s3cret@h"}})"},
         {R"([{"command":"install","args":{"voice":{"dataUrl":"\u0068ttp:\/\u002Fu:***\u0040h"}}}])"}},
        {R"([{"command":"ready","args":{"https://u:s3cret@h/":1,"c":"{\"u\":\"http:\\u002f\\u002fu:s3cret@h\"}"}}])",
         {R"(ready 7 {"https://u:s3cret@h/":1,"c":"{\"u\":\"http:\\u002f\\u002fu:s3cret@h\"}"})"},
         {R"([{"command":"ready","args":{"https://u:***@h/":1,"c":"{\"u\":\"http:\\u002f\\u002fu:***@h\"}"}}])"}},
        {R"([{"command":"install","args":{"voice":"http:\/\/u:s3cret\u0040h)", {},
         {R"([{"command":"install","args":{"voice":"http:\/\/u:***\u0040h)", "Error: Invalid json"}},
        // No password: the text stays as it is.
        {R"([{"command":"ready","args":{"a":"https://u@h/a:b@c?d=e:f@g","b":"u:p@h"}}])",
         {R"(ready 7 {"a":"https://u@h/a:b@c?d=e:f@g","b":"u:p@h"})"},
         {R"([{"command":"ready","args":{"a":"https://u@h/a:b@c?d=e:f@g","b":"u:p@h"}}])"}},
    };
    for (const auto& c : cases) {
        dispatched_.clear();
        ASSERT_TRUE(open_app_log(log_path()));
        EXPECT_TRUE(view_->call("bar", "7", c.request));
        EXPECT_EQ(dispatched_, c.effects) << c.request;
        lines expected = c.logged_after_call;
        expected.front() = "Called bar with: " + expected.front();
        EXPECT_EQ(log_lines(), expected) << c.request;
    }
}

// "wGetEqs" and "wSetEqs" log their requests as "bar" does: without the
// password of any address in them, in whatever spelling.
TEST_F(page_bridge, the_equaliser_calls_log_their_requests_without_passwords) {
    eqs_store = std::make_unique<equaliser_store>(folder_ / "var", folder_ / "tmp",
                                                  [](const std::string& line) { log_line(line); });
    struct store_guard {
        ~store_guard() { eqs_store.reset(); }
    } guard;
    const std::pair<std::string, std::string> calls[] = {
        {"wGetEqs", R"(["http:\u002f\u002fu:s3cret@h/"])"},
        {"wGetEqs", R"(["anna","https:/\/u:s3cret@h","http://u:s3cret@h"])"},
        {"wSetEqs", R"(["anna",{"options":{},"order":[],"note":"x://http://u:s3cret\u0040h"}])"},
        {"wSetEqs", R"(["anna",{"options":{},"order":[],"http://u:s3cret@h":1}])"},
    };
    for (const auto& [function, request] : calls) EXPECT_TRUE(view_->call(function, "e", request)) << function;
    EXPECT_EQ(log_lines(), (lines{
                               R"(Called wGetEqs with: ["http:\u002f\u002fu:***@h/"])",
                               R"(Called wGetEqs with: ["anna","https:/\/u:***@h","http://u:***@h"])",
                               R"(Called wSetEqs with: ["anna",{"options":{},"order":[],"note":"x://http://u:***\u0040h"}])",
                               R"(Called wSetEqs with: ["anna",{"options":{},"order":[],"http://u:***@h":1}])",
                           }));
    EXPECT_EQ(view_->replies().size(), 2u);
}

TEST_F(page_bridge, open_hands_only_web_addresses_to_the_shell) {
    auto open = [](const std::string& args) { return R"([{"command":"open","args":)" + args + "}]"; };
    const call_case cases[] = {
        {open(R"({"url":"https://example.org/a?b=1"})"), {"https://example.org/a?b=1"}, {}},
        {open(R"({"url":"http://127.0.0.1:8080/","more":1})"), {"http://127.0.0.1:8080/"}, {}},
        {open(R"({"url":"file:///etc/passwd"})"), {}, {"Error: Not a web address"}},
        {open(R"({"url":"/usr/bin/xterm"})"), {}, {"Error: Not a web address"}},
        {open(R"({"url":"https://example.org/; rm -rf ~"})"), {}, {"Error: Not a web address"}},
        {open(R"x({"url":"javascript:alert(1)"})x"), {}, {"Error: Not a web address"}},
        {open(R"({"url":5})"), {}, {"Error: value is not a string"}},
        {open(R"({})"), {}, {"Error: out of range"}},
    };
    std::vector<std::string> opened;
    for (const auto& c : cases) {
        call_bar(c);
        opened.insert(opened.end(), c.effects.begin(), c.effects.end());
        EXPECT_EQ(shell_.opened_addresses(), opened) << c.request;
    }
    EXPECT_TRUE(shell_.opened_files().empty());
    EXPECT_TRUE(view_->replies().empty());
}

TEST_F(page_bridge, the_add_on_is_handed_over_only_when_one_was_downloaded) {
    const std::string request = R"([{"command":"install_nvda_addon","args":{}}])";
    view_->call("bar", "1", request);
    EXPECT_TRUE(shell_.opened_files().empty());
    const std::string addon = folder_.write("nvda-addon/orvanel.nvda-addon", "add-on bytes");
    {
        std::lock_guard lock(screen_reader_mutex);
        screen_reader_state.addon_file = addon;
        screen_reader_state.addon_md5 = Orvanel::test::md5_base64("add-on bytes");
    }
    view_->call("bar", "2", request);
    EXPECT_EQ(shell_.opened_files(), std::vector<std::string>{addon});
    EXPECT_TRUE(view_->replies().empty());
}

TEST_F(page_bridge, a_failing_handler_is_logged_and_the_next_call_still_runs) {
    set_page_command_handler("install", [](const std::string&, const json::object&) {
        throw std::runtime_error("Checksum verification failed");
    });
    set_page_command_handler("uninstall", [](const std::string&, const json::object&) { throw 42; });
    set_page_command_handler("get_config", [this](const std::string& id, const json::object&) {
        view_->resolve(id, 0, "{}");
    });
    view_->call("bar", "1", R"([{"command":"install","args":{}}])");
    view_->call("bar", "2", R"([{"command":"uninstall","args":{}}])");
    view_->call("bar", "3", R"([{"command":"get_config","args":{}}])");
    EXPECT_EQ(log_lines(), (lines{R"(Called bar with: [{"command":"install","args":{}}])",
                                  "Error: Checksum verification failed",
                                  R"(Called bar with: [{"command":"uninstall","args":{}}])", "Error: Unknown error",
                                  R"(Called bar with: [{"command":"get_config","args":{}}])"}));
    EXPECT_EQ(view_->replies(), (std::vector<platform::fake_web_view::reply>{{"3", 0, "{}"}}));
}

using page_hooks = app_fixture;

TEST_F(page_hooks, every_command_word_has_its_handler_in_order) {
    std::vector<std::string> words;
    for (const auto& [word, handler] : page_commands) {
        words.push_back(word);
        EXPECT_TRUE(handler) << word;
    }
    EXPECT_EQ(words, (std::vector<std::string>{"ready", "install", "uninstall", "open", "get_config", "set_config",
                                               "test_voice", "stop_test", "install_nvda_addon"}));
    std::vector<std::string> functions;
    for (const auto& [name, handler] : page_functions) functions.push_back(name);
    EXPECT_EQ(functions, (std::vector<std::string>{"wGetEqs", "wSetEqs"}));
}

TEST_F(page_bridge, handlers_can_be_replaced_only_for_the_known_names) {
    EXPECT_THROW(set_page_command_handler("Ready", nullptr), std::invalid_argument);
    EXPECT_THROW(set_page_command_handler("wGetEqs", nullptr), std::invalid_argument);
    EXPECT_THROW(set_page_function_handler("bar", nullptr), std::invalid_argument);
    set_page_function_handler("wGetEqs", [this](const std::string& id, const std::string& request) {
        view_->resolve(id, 0, request);
    });
    view_->call("wGetEqs", "9", R"(["voice"])");
    EXPECT_EQ(view_->replies(), (std::vector<platform::fake_web_view::reply>{{"9", 0, R"(["voice"])"}}));
    EXPECT_EQ(view_->bound_names(), (std::vector<std::string>{"bar", "wGetEqs", "wSetEqs"}));
}

}  // namespace
}  // namespace Orvanel::app::test
