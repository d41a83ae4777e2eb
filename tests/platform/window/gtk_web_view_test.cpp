// The real window under a display server: a page calls bound functions, gets its
// answers, and a closure dispatched from another thread reaches the page.
#include "platform/gtk_web_view.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Orvanel::platform {
namespace {

// Ends the loop if the page never finishes, so that a broken page fails the
// test instead of hanging it.
class watchdog {
public:
    watchdog(web_view& view, std::chrono::seconds limit)
        : thread_([this, &view, limit] {
              std::unique_lock lock(mutex_);
              if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
                  fired_ = true;
                  view.terminate();
              }
          }) {}
    ~watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

const char page[] =
    "data:text/html,<!doctype html><title>t</title><script>"
    "echo({a: [1, 'x']}, 2).then(function (v) {"
    "  return report(JSON.stringify(v));"
    "}).then(function (v) {"
    "  return report(typeof v);"
    "});"
    "window.fromThread = function (text) { report('thread ' + text); };"
    "</script>";

TEST(gtk_web_view, page_calls_answers_and_dispatched_scripts_reach_the_page) {
    auto owner = std::make_unique<gtk_web_view>();
    gtk_web_view& view = *owner;
    view.set_title("Test window");
    view.set_size(640, 480, size_hint::none);
    std::vector<std::string> reports;
    std::thread poster;
    view.bind("echo", [&view](const std::string& id, const std::string& request) { view.resolve(id, 0, request); });
    view.bind("report", [&](const std::string& id, const std::string& request) {
        reports.push_back(request);
        view.resolve(id, 0, "");
        if (reports.size() == 2)
            poster = std::thread([&view] {
                view.dispatch([&view] { view.eval("window.fromThread('hello')"); });
            });
        if (reports.size() == 3) view.terminate();
    });
    view.navigate(std::string(page));
    {
        watchdog guard(view, std::chrono::seconds(60));
        view.run();
        EXPECT_FALSE(guard.fired()) << "the page did not finish";
    }
    if (poster.joinable()) poster.join();
    EXPECT_EQ(reports, (std::vector<std::string>{"[\"[{\\\"a\\\":[1,\\\"x\\\"]},2]\"]", "[\"undefined\"]",
                                                 "[\"thread hello\"]"}));

    // After the window has gone the operations do nothing, and what is still
    // queued when the web view goes is dropped.
    bool ran = false;
    view.dispatch([&ran] { ran = true; });
    view.eval("1");
    view.navigate("about:blank");
    view.run();
    owner.reset();
    EXPECT_FALSE(ran);
}

TEST(gtk_web_view, the_page_closing_itself_ends_the_loop) {
    gtk_web_view view;
    view.navigate("data:text/html,<!doctype html><script>window.close();</script>");
    watchdog guard(view, std::chrono::seconds(60));
    view.run();
    EXPECT_FALSE(guard.fired());
}

}  // namespace
}  // namespace Orvanel::platform
