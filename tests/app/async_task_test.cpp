/*
 * Tests the task runner that runs async_task objects on their own threads. Starting a task while
 * another runs flags the older one as cancelled and makes the newer one the current task, yet both
 * bodies still run to the end, one after the other, under the work lock. The "context" member of a
 * task's JSON arguments is also exposed on its own as an optional value. An error escaping a body
 * goes to the runner's log function, and shut_down ends a running curl transfer through the task's
 * progress callback. Threads meet through promises and futures, and every wait is bounded.
 */
#include "app/async_task.hpp"

#include <gtest/gtest.h>

#include <future>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "support/data_server.hpp"

namespace Orvanel::app {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// Upper bound for every wait in these tests, so a runner that never finishes makes a test fail
// instead of hanging it.
constexpr auto bounded = 20s;

// What the tasks of a test report, from their threads.
struct reports {
    // Guards lines, since tasks add to it from their own threads while the test reads it.
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    // The copy is taken and sorted under the lock, so a comparison does not depend on which thread
    // reported first.
    std::vector<std::string> sorted() {
        std::lock_guard lock(mutex);
        auto copy = lines;
        std::sort(copy.begin(), copy.end());
        return copy;
    }
};

// A task that holds the work lock, waits for the test's go (bounded) and reports
// its name, its cancelled flag and whether another task held the lock meanwhile.
class gated_task : public async_task {
public:
    gated_task(std::string name, reports& out, std::shared_future<void> go, std::atomic<int>& inside)
        : name_(std::move(name)), out_(out), go_(std::move(go)), inside_(inside) {}
    void run() override {
        // Held for the whole body; together with inside_ this shows whether two tasks were ever in
        // this section at the same time.
        std::lock_guard lock(work_lock());
        // A second task entering while the first is still inside would count 2 and report
        // "overlapped".
        const bool alone = ++inside_ == 1;
        // Tells the test that this task holds the lock, so the next start surely finds it running.
        started.set_value();
        // If go is not set within bounded, " timed out" is added to the report, and the expected
        // lines no longer match.
        const bool released = go_.wait_for(bounded) == std::future_status::ready;
        // Decremented before the lock is released, so a task waiting on the lock counts 1 when it
        // enters.
        --inside_;
        out_.add(name_ + (cancelled ? " cancelled" : " current") + (alone ? " alone" : " overlapped") +
                 (released ? "" : " timed out"));
    }
    // Public so the test can take its future before starting the task; it may be set only once.
    std::promise<void> started;

private:
    std::string name_;
    reports& out_;
    std::shared_future<void> go_;
    std::atomic<int>& inside_;
};

// The first task is confirmed inside run before the second starts, so the second start must meet a
// running task.
TEST(task_runner, two_tasks_in_quick_succession_both_finish_and_report) {
    reports out;
    std::promise<void> go;
    // One shared future lets both tasks wait on the same go.
    std::shared_future<void> released = go.get_future().share();
    std::atomic<int> inside{0};
    task_runner runner;

    auto first = std::make_shared<gated_task>("first", out, released, inside);
    auto second = std::make_shared<gated_task>("second", out, released, inside);
    auto first_started = first->started.get_future();
    runner.start(first, json::parse(R"({"context": {"page": 3}, "language": "en"})"));
    // Without this wait, the second start could come before the first task has begun to run.
    ASSERT_EQ(first_started.wait_for(bounded), std::future_status::ready);
    runner.start(second, json::parse(R"({"voice": "tessa"})"));

    EXPECT_EQ(runner.current_task(), second);
    EXPECT_TRUE(first->cancelled);
    EXPECT_FALSE(second->cancelled);
    ASSERT_TRUE(first->context);
    EXPECT_EQ(json::serialize(*first->context), R"({"page":3})");
    // The second task's arguments have no "context" member, so its context stays empty while args
    // holds the whole object.
    EXPECT_FALSE(second->context);
    EXPECT_EQ(json::serialize(second->args), R"({"voice":"tessa"})");

    go.set_value();
    ASSERT_TRUE(runner.wait_until_idle(bounded));
    // "alone" in both lines shows that the second body did not start until the first had left the
    // lock.
    EXPECT_EQ(out.sorted(), (std::vector<std::string>{"first cancelled alone", "second current alone"}));
}

// Runs the function given at construction, so each test writes its task body inline.
class recording_task : public async_task {
public:
    explicit recording_task(std::function<void(async_task&)> body) : body_(std::move(body)) {}
    void run() override { body_(*this); }

private:
    std::function<void(async_task&)> body_;
};

// The last started task stays current after it finishes, and a context of null still counts as
// present.
TEST(task_runner, context_null_counts_and_a_finished_task_goes_when_replaced) {
    task_runner runner;
    auto first = std::make_shared<recording_task>([](async_task&) {});
    // Observes without owning, so expiry shows when the runner lets go of the task.
    std::weak_ptr<async_task> first_alive = first;
    runner.start(std::move(first), json::parse(R"({"context": null})"));
    ASSERT_TRUE(runner.wait_until_idle(bounded));
    ASSERT_TRUE(runner.current_task()->context);
    EXPECT_TRUE(runner.current_task()->context->is_null());
    // The test moved its own pointer into start, so only the runner keeps this task alive.
    EXPECT_FALSE(first_alive.expired());  // still the current task

    runner.start(std::make_shared<recording_task>([](async_task&) {}), json::object());
    // Checked as soon as start returns, so the finished task is released when its successor is
    // started.
    EXPECT_TRUE(first_alive.expired());
    ASSERT_TRUE(runner.wait_until_idle(bounded));
    EXPECT_TRUE(runner.shut_down(bounded));
}

TEST(task_runner, an_error_escaping_a_body_is_logged_and_the_program_goes_on) {
    reports log;
    // With a log function given, an exception from a body is reported as "Error: " followed by its
    // text.
    task_runner runner([&](const std::string& line) { log.add(line); });
    runner.start(std::make_shared<recording_task>([](async_task&) { throw std::runtime_error("boom"); }),
                 json::object());
    // The runner is still idle and usable after the throw.
    ASSERT_TRUE(runner.wait_until_idle(bounded));
    EXPECT_EQ(log.sorted(), std::vector<std::string>{"Error: boom"});
}

TEST(task_runner, shut_down_stops_a_running_transfer_and_joins_the_task) {
    test::data_server server;
    reports out;
    std::promise<void> transferring;
    task_runner runner;
    runner.start(std::make_shared<recording_task>([&](async_task& self) {
                     // The task's own progress function; forwarding to it is what lets the runner
                     // stop this transfer.
                     auto progress = self.transfer_progress();
                     bool told = false;
                     try {
                         curl_get(
                             make_curl_handle(server.url("")), server.url("/stall"),
                             [](const char*, std::size_t) { return true; },
                             [&](double total, double now) {
                                 // Signals once, at the first received bytes, so shut_down is
                                 // called during a live transfer and not before it begins.
                                 if (now > 0 && !told) {
                                     told = true;
                                     transferring.set_value();
                                 }
                                 // Once the task has been told to stop, this answer makes curl
                                 // abort, and curl_get throws curl::exception.
                                 return progress(total, now);
                             });
                         out.add("finished");
                     } catch (const curl::exception& e) {
                         out.add("aborted with " + std::to_string(e.code));
                     }
                 }),
                 json::object());
    ASSERT_EQ(transferring.get_future().wait_for(bounded), std::future_status::ready);
    // shut_down must abort the stalling download and join the thread within bounded.
    EXPECT_TRUE(runner.shut_down(bounded));
    EXPECT_EQ(runner.running_count(), 0u);
    // The abort code in place of "finished" shows the transfer was cut short, not completed.
    EXPECT_EQ(out.sorted(), std::vector<std::string>{"aborted with 42"});
}

TEST(task_runner, the_application_runner_starts_tasks) {
    std::promise<std::string> ran;
    // start_background_task uses the shared runner that background_tasks returns, and the body
    // receives the arguments as given.
    start_background_task(std::make_shared<recording_task>([&](async_task& self) {
                              ran.set_value(json::serialize(self.args));
                          }),
                          json::parse(R"({"n": 1})"));
    auto result = ran.get_future();
    ASSERT_EQ(result.wait_for(bounded), std::future_status::ready);
    EXPECT_EQ(result.get(), R"({"n":1})");
    // Shuts the shared runner down so its thread does not outlive the test.
    EXPECT_TRUE(background_tasks().shut_down(bounded));
}

}  // namespace
}  // namespace Orvanel::app
