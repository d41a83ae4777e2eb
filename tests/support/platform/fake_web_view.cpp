/*
 * Records what a program asks of a windowless web view and runs closures given to dispatch() on
 * whichever thread drives run(), run_pending() or run_until(). dispatch() and terminate() change
 * queue_ and terminated_ under mutex_ and then signal wake_. The run loops pop queue_ under the
 * same mutex but call each closure with the lock released, so a closure may dispatch more work or
 * call terminate(). The recorded title, size, bindings and replies are not guarded by mutex_.
 */
#include "support/platform/fake_web_view.hpp"

namespace Orvanel::platform {

fake_web_view::~fake_web_view() {
    // Closures still queued when the view is destroyed are dropped without running.
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void fake_web_view::set_size(int width, int height, size_hint hint) {
    width_ = width;
    height_ = height;
    hint_ = hint;
}

void fake_web_view::bind(const std::string& name, binding fn) {
    // Only the first bind of a name records it in bound_order_, so rebinding replaces the function
    // but keeps the name's original position.
    if (bindings_.find(name) == bindings_.end()) bound_order_.push_back(name);
    bindings_[name] = std::move(fn);
}

void fake_web_view::resolve(const std::string& id, int status, const std::string& result) {
    replies_.push_back({id, status, result});
}

void fake_web_view::dispatch(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    wake_.notify_all();
}

void fake_web_view::terminate() {
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

bool fake_web_view::take(std::function<void()>& fn) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    fn = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void fake_web_view::run() {
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return terminated_ || !queue_.empty(); });
            // The wait ends with an empty queue only after terminate(), so closures queued before
            // terminate() still run before run() returns.
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
    }
}

bool fake_web_view::call(const std::string& name, const std::string& id, const std::string& request) {
    auto found = bindings_.find(name);
    if (found == bindings_.end()) return false;
    // The copy keeps the function alive while it runs, even if it rebinds its own name and so
    // replaces the map entry.
    binding fn = found->second;
    fn(id, request);
    return true;
}

std::size_t fake_web_view::run_pending() {
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        // The count is fixed before anything runs, so closures dispatched by running closures wait
        // for the next call; with two queued closures where the first dispatches a third, this
        // returns 2 and leaves one queued.
        count = queue_.size();
    }
    std::size_t ran = 0;
    std::function<void()> fn;
    while (ran < count && take(fn)) {
        fn();
        ++ran;
    }
    return ran;
}

bool fake_web_view::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        run_pending();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        // Only a queued closure or the deadline ends this wait, not terminate(); on timeout
        // whatever arrived last is still run before done() is checked one final time.
        if (!wake_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
            lock.unlock();
            run_pending();
            return done();
        }
    }
}


}  // namespace Orvanel::platform
