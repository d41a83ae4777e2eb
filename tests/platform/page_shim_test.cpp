#include "platform/page_shim.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

namespace Orvanel::platform {
namespace {

// A bare JavaScript engine plays the page: the shim runs in it as it runs in a
// page, with a message handler that keeps what is posted.
class page_engine {
public:
    page_engine() : context_(jsc_context_new()) {
        run("var window = globalThis; var posted = [];"
            "window.webkit = { messageHandlers: { orvanel: { postMessage: function (m) { posted.push(m); } } } };");
        run(page_shim_script());
    }
    ~page_engine() { g_object_unref(context_); }

    std::string run(const std::string& script) {
        JSCValue* value = jsc_context_evaluate(context_, script.c_str(), static_cast<gssize>(script.size()));
        JSCException* exception = jsc_context_get_exception(context_);
        std::string text;
        if (exception != nullptr) {
            text = std::string("exception: ") + jsc_exception_get_message(exception);
            jsc_context_clear_exception(context_);
        } else if (!jsc_value_is_undefined(value)) {
            gchar* s = jsc_value_to_string(value);
            text = s;
            g_free(s);
        }
        g_object_unref(value);
        return text;
    }

private:
    JSCContext* context_;
};

TEST(page_shim, a_bound_function_posts_its_call_and_returns_a_promise) {
    page_engine page;
    page.run(page_bind_script("bar"));
    EXPECT_EQ(page.run("typeof bar('x')"), "object");
    page.run("bar({command: 'ready', args: {}}, 2, '\\u00e9\"')");
    ASSERT_EQ(page.run("posted.length"), "2");
    auto call = parse_page_call(page.run("posted[1]"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "bar");
    EXPECT_EQ(call->params, "[{\"command\":\"ready\",\"args\":{}},2,\"\xc3\xa9\\\"\"]");
    auto first = parse_page_call(page.run("posted[0]"));
    ASSERT_TRUE(first);
    EXPECT_NE(first->id, call->id);
    EXPECT_EQ(page.run("typeof notBound"), "undefined");
}

TEST(page_shim, resolutions_settle_the_promise_of_their_call) {
    struct resolution_case {
        int status;
        std::string result;
        std::string settled;
    };
    const resolution_case cases[] = {
        {0, "{\"a\":[1,\"x\"]}", "resolved {\"a\":[1,\"x\"]}"},
        {0, "true", "resolved true"},
        {0, "", "resolved undefined"},
        {1, "\"no\"", "rejected \"no\""},
        {0, "{broken", "rejected SyntaxError"},
    };
    for (const auto& c : cases) {
        page_engine page;
        page.run(page_bind_script("wGetEqs"));
        page.run("var settled = 'pending';"
                 "wGetEqs('v').then(function (v) { settled = 'resolved ' + (v === undefined ? 'undefined' : JSON.stringify(v)); },"
                 "  function (e) { settled = 'rejected ' + (e instanceof SyntaxError ? 'SyntaxError' : JSON.stringify(e)); });");
        auto call = parse_page_call(page.run("posted[0]"));
        ASSERT_TRUE(call);
        // The page cannot take the bridge away from the program.
        page.run("try { window.__orvanel_bridge = null; } catch (e) {}");
        page.run(page_resolve_script("not-" + call->id, 0, "1"));
        EXPECT_EQ(page.run("settled"), "pending");
        page.run(page_resolve_script(call->id, c.status, c.result));
        EXPECT_EQ(page.run("settled"), c.settled) << c.result;
        // A second answer to the same call changes nothing.
        page.run(page_resolve_script(call->id, 0, "2"));
        EXPECT_EQ(page.run("settled"), c.settled) << c.result;
    }
}

TEST(page_shim, resolve_scripts_keep_ids_and_results_as_plain_text) {
    page_engine page;
    EXPECT_EQ(page.run(page_resolve_script("\"); throw 1; (\"", 0, "\"); throw 2; (\"")), "");
    EXPECT_EQ(page.run(page_resolve_script("</script>\u2028", 0, "x\\")), "");
    EXPECT_EQ(page.run(page_bind_script("a'b\"c")), "");
    EXPECT_EQ(page.run("typeof window[\"a'b\\\"c\"]"), "function");
}

TEST(parse_page_call, reads_only_the_posted_shape) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"id":"1","name":"bar","params":"[]"})", true},
        {R"({"id":"1","name":"bar","params":"[]","more":0})", true},
        {R"({"id":1,"name":"bar","params":"[]"})", false},
        {R"({"id":"1","name":"bar","params":[]})", false},
        {R"({"id":"1","params":"[]"})", false},
        {R"(["1","bar","[]"])", false},
        {R"({"id":"1","name":"bar","params":"[]")", false},
        {"", false},
    };
    for (const auto& [message, valid] : cases) EXPECT_EQ(parse_page_call(message).has_value(), valid) << message;
    auto call = parse_page_call(R"({"id":"7","name":"wSetEqs","params":"[\"v\",{}]"})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->id, "7");
    EXPECT_EQ(call->name, "wSetEqs");
    EXPECT_EQ(call->params, "[\"v\",{}]");
}

}  // namespace
}  // namespace Orvanel::platform
