#include "app_fixture.hpp"

#include <thread>

namespace Orvanel::app::test {
namespace {

namespace json = boost::json;

TEST(build_page_script, calls_window_foo_with_the_command_first_and_compact_json) {
    const std::tuple<std::string, json::value, std::string> cases[] = {
        {"ask_server", json::object{{"b", 1}, {"a", json::array{true, nullptr}}},
         R"(window.foo({"command":"ask_server","args":{"b":1,"a":[true,null]}});)"},
        {"message", json::value("x\"</script>\n\u2028\xc3\xa9"),
         "window.foo({\"command\":\"message\",\"args\":\"x\\\"</script>\\n\u2028\xc3\xa9\"});"},
        {"a\"b", nullptr, R"(window.foo({"command":"a\"b","args":null});)"},
        {"", json::object{}, R"(window.foo({"command":"","args":{}});)"},
    };
    for (const auto& [command, args, script] : cases) EXPECT_EQ(build_page_script(command, args), script);
}

using page_messages = app_fixture;

TEST_F(page_messages, status_messages_carry_text_and_response_only_together) {
    struct status_case {
        std::string status, text;
        std::optional<json::value> response;
        bool add_function;
        std::string args;
    };
    const status_case cases[] = {
        {"installing", "", std::nullopt, false, R"({"id":"installing"})"},
        {"installing", "", json::object{{"a", 1}}, true, R"({"id":"installing"})"},
        {"install_error", "Checksum verification failed", std::nullopt, true,
         R"({"id":"install_error","ok":"Checksum verification failed"})"},
        {"done", "t", json::object{{"a", 1}}, false, R"({"id":"done","ok":"t","response":{"a":1}})"},
        {"done", "t", json::object{{"a", 1}}, true, R"({"id":"done","ok":"t","response":{"a":1,"function":"foo"}})"},
        {"done", "t", json::object{{"function", "bar"}, {"a", 1}}, true,
         R"({"id":"done","ok":"t","response":{"function":"foo","a":1}})"},
        {"done", "t", json::array{1}, true, R"({"id":"done","ok":"t","response":[1]})"},
        {"done", "t", json::value(nullptr), false, R"({"id":"done","ok":"t","response":null})"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        send_status_message(c.status, c.text, c.response, c.add_function);
        expected.push_back(R"(window.foo({"command":"message","args":)" + c.args + "});");
    }
    // Nothing is evaluated before the UI loop runs the queued scripts.
    EXPECT_TRUE(view_->scripts().empty());
    EXPECT_EQ(view_->run_pending(), expected.size());
    EXPECT_EQ(view_->scripts(), expected);
}

TEST_F(page_messages, messages_from_any_thread_reach_the_page_in_their_order) {
    constexpr int threads = 4, messages = 50;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([t] {
            for (int i = 0; i < messages; ++i) post_page_message("m", json::array{t, i});
        });
    const std::size_t total = threads * messages;
    EXPECT_TRUE(view_->run_until([&] { return view_->scripts().size() == total; }, std::chrono::seconds(30)));
    for (auto& s : senders) s.join();
    std::vector<int> next(threads, 0);
    for (const auto& script : view_->scripts()) {
        json::value args = json::parse(script.substr(11, script.size() - 13)).at("args");
        const auto t = static_cast<std::size_t>(args.at(0).as_int64());
        EXPECT_EQ(args.at(1).as_int64(), next[t]++);
    }
}

TEST_F(page_messages, messages_after_the_window_closed_are_dropped) {
    post_page_message("before", nullptr);
    destroy_web_view();
    view_ = nullptr;
    std::thread late([] {
        post_page_message("after", json::object{});
        send_status_message("installed", "done", json::object{}, true);
    });
    late.join();
    post_page_message("after", nullptr);
    std::lock_guard lock(web_view_mutex);
    EXPECT_EQ(web_view, nullptr);
}

}  // namespace
}  // namespace Orvanel::app::test
