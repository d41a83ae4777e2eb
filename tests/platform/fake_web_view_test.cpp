#include "support/platform/fake_web_view.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace Orvanel::platform {
namespace {

TEST(fake_web_view, runs_closures_from_other_threads_on_its_loop_in_order) {
    fake_web_view view;
    std::vector<int> seen;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) view.dispatch([&seen, i] { seen.push_back(i); });
        view.terminate();
    });
    view.run();
    poster.join();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(fake_web_view, plays_the_page_calls_and_keeps_the_answers) {
    fake_web_view view;
    view.bind("echo", [&view](const std::string& id, const std::string& request) { view.resolve(id, 0, request); });
    EXPECT_TRUE(view.call("echo", "1", "[2]"));
    EXPECT_FALSE(view.call("other", "2", "[]"));
    EXPECT_EQ(view.replies(), (std::vector<fake_web_view::reply>{{"1", 0, "[2]"}}));
    std::thread later([&view] { view.dispatch([&view] { view.eval("late"); }); });
    EXPECT_TRUE(view.run_until([&view] { return !view.scripts().empty(); }, std::chrono::seconds(10)));
    later.join();
    EXPECT_EQ(view.scripts(), std::vector<std::string>{"late"});
    EXPECT_FALSE(view.run_until([] { return false; }, std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace Orvanel::platform
