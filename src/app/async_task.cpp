#include "app/async_task.hpp"

#include <exception>

namespace Orvanel::app {

struct task_runner::shared_state {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
    log_function log;  // guarded by mutex
};

curl_progress_function async_task::transfer_progress() const {
    return [this](double, double) { return !stop_requested.load(); };
}

std::mutex& work_lock() {
    static std::mutex lock;
    return lock;
}

task_runner::task_runner(log_function log) : state_(std::make_shared<shared_state>()) {
    state_->log = std::move(log);
}

task_runner::~task_runner() { shut_down(default_stop_limit); }

void task_runner::set_log(log_function log) {
    std::lock_guard lock(state_->mutex);
    state_->log = std::move(log);
}

std::size_t task_runner::running_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

bool task_runner::wait_until_idle(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->ended.wait_for(lock, limit, [&] { return state_->running == 0; });
}

void task_runner::join_finished() {
    std::unique_lock lock(state_->mutex);
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (*it->done) {
            std::thread finished = std::move(it->thread);
            it = threads_.erase(it);
            lock.unlock();
            finished.join();  // its body has returned; only the thread's exit remains
            lock.lock();
        } else {
            ++it;
        }
    }
}

void task_runner::start(std::shared_ptr<async_task> task, boost::json::value args) {
    task->args = std::move(args);
    if (const auto* object = task->args.if_object())
        if (const auto* context = object->if_contains("context")) task->context = *context;

    if (current_) {
        current_->cancelled.exchange(true);
        current_.reset();
    }
    join_finished();

    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard lock(state_->mutex);
        ++state_->running;
    }
    std::thread thread;
    try {
        thread = std::thread([state = state_, task, done]() mutable {
            try {
                task->run();
            } catch (const std::exception& e) {
                std::lock_guard lock(state->mutex);
                if (state->log) state->log(std::string("Error: ") + e.what());
            } catch (...) {
                std::lock_guard lock(state->mutex);
                if (state->log) state->log("Error: unknown exception");
            }
            task.reset();
            std::lock_guard lock(state->mutex);
            *done = true;
            --state->running;
            state->ended.notify_all();
        });
    } catch (...) {
        std::lock_guard lock(state_->mutex);
        --state_->running;
        throw;
    }
    threads_.push_back({std::move(thread), task, done});
    current_ = std::move(task);
}

bool task_runner::shut_down(std::chrono::milliseconds limit) {
    for (auto& running : threads_) {
        if (auto task = running.task.lock()) {
            task->cancelled.exchange(true);
            task->stop_requested.exchange(true);
        }
    }
    current_.reset();
    const bool all_ended = wait_until_idle(limit);
    join_finished();
    // Whatever still runs is let go; it keeps its own share of the state.
    for (auto& running : threads_) running.thread.detach();
    threads_.clear();
    return all_ended;
}

task_runner& background_tasks() {
    static task_runner runner;
    return runner;
}

void start_background_task(std::shared_ptr<async_task> task, boost::json::value args) {
    background_tasks().start(std::move(task), std::move(args));
}

}  // namespace Orvanel::app
