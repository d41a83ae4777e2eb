// Background tasks: the long page commands ("ready", "install", "uninstall") run
// each on a thread of its own so that the window stays responsive.
//
// Starting a task marks the previous one as cancelled and lets it run on without
// waiting for it; the newest task is the current one. Tasks that overlap take
// work_lock() around their use of the shared work files in "tmp". At shut-down
// every task still running is asked to stop (its transfers abort through
// async_task::transfer_progress) and joined within a time limit, so that no task
// touches state that the process is releasing.
//
// Threads: task_runner::start, shut_down and current_task are called on the UI
// thread. A task's body runs on its own thread; the flags may be read anywhere.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/json/value.hpp>

#include "app/log_function.hpp"
#include "pkg/curl.hpp"

namespace Orvanel::app {

class async_task {
public:
    virtual ~async_task() = default;

    // The task's body, run once on the task's own thread. It catches and reports
    // its own errors; one that escapes anyway is logged as "Error: " + message.
    virtual void run() = 0;

    // A progress function for the HTTP client that aborts the transfer once the
    // task has been asked to stop.
    curl_progress_function transfer_progress() const;

    // The command's arguments object, stored when the task starts.
    boost::json::value args = boost::json::object();
    // The arguments' "context" member when there is one (null counts as present).
    std::optional<boost::json::value> context;
    // Set when a newer task starts. The task still runs to its end and reports.
    std::atomic<bool> cancelled{false};
    // Set at shut-down: the task should end as soon as it can; transfers abort.
    std::atomic<bool> stop_requested{false};
};

// The lock that tasks hold around their use of the shared work files in "tmp".
std::mutex& work_lock();

// Starts tasks, keeps the newest as the current one and stops them all at shut-down.
class task_runner {
public:
    static constexpr std::chrono::milliseconds default_stop_limit{5000};

    explicit task_runner(log_function log = {});
    // Stops the running tasks like shut_down(default_stop_limit).
    ~task_runner();
    task_runner(const task_runner&) = delete;
    task_runner& operator=(const task_runner&) = delete;

    // Replaces the log that receives the errors escaping a task's body.
    void set_log(log_function log);

    // Stores args (and its "context") in the task, marks the current task as
    // cancelled, starts the new one on a thread of its own and makes it current.
    // Returns when the thread has started. A thread that cannot be started raises
    // std::system_error; the previous task has then been let go, none is current.
    void start(std::shared_ptr<async_task> task, boost::json::value args);

    // Marks every running task cancelled and asked to stop, waits at most limit
    // for them to end and joins them. True when all ended; a task still running
    // after the limit is let go, and the caller should then end the process
    // without running static destructors.
    bool shut_down(std::chrono::milliseconds limit);

    // Waits at most limit until no task runs; true when none does.
    bool wait_until_idle(std::chrono::milliseconds limit) const;

    std::shared_ptr<async_task> current_task() const { return current_; }
    // Tasks whose body has not returned yet.
    std::size_t running_count() const;

private:
    struct shared_state;
    struct running_task {
        std::thread thread;
        std::weak_ptr<async_task> task;
        std::shared_ptr<bool> done;  // guarded by shared_state::mutex
    };
    void join_finished();

    std::shared_ptr<shared_state> state_;
    std::list<running_task> threads_;
    std::shared_ptr<async_task> current_;
};

// The application's task runner.
task_runner& background_tasks();

// background_tasks().start(task, args).
void start_background_task(std::shared_ptr<async_task> task, boost::json::value args);

}  // namespace Orvanel::app
