// A web view without a window, for tests. The thread that calls run() or
// run_until() is its UI thread; tests play the page with call() on that thread
// and read what the program did: the scripts it evaluated, the replies, the
// title, size and addresses. dispatch() and terminate() are safe from any thread.
#pragma once

#include "platform/web_view.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace Orvanel::platform {

class fake_web_view final : public web_view {
public:
    struct reply {
        std::string id;
        int status;
        std::string result;
        bool operator==(const reply&) const = default;
    };

    fake_web_view() = default;
    ~fake_web_view() override;

    void set_title(const std::string& title) override { title_ = title; }
    void set_size(int width, int height, size_hint hint) override;
    void bind(const std::string& name, binding fn) override;
    void resolve(const std::string& id, int status, const std::string& result) override;
    void dispatch(std::function<void()> fn) override;
    void eval(const std::string& script) override { scripts_.push_back(script); }
    void navigate(const std::string& address) override { addresses_.push_back(address); }
    // Runs queued closures until terminate(); a test's closure may also end it.
    void run() override;
    void terminate() override;

    // The page calls a bound function; false when the name is not bound.
    bool call(const std::string& name, const std::string& id, const std::string& request);
    // Runs the closures queued so far; answers how many ran.
    std::size_t run_pending();
    // Runs closures as they arrive until done() holds or the time is up; answers done().
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

    const std::string& title() const { return title_; }
    int width() const { return width_; }
    int height() const { return height_; }
    size_hint hint() const { return hint_; }
    // The bound names in the order they were first bound.
    const std::vector<std::string>& bound_names() const { return bound_order_; }
    const std::vector<std::string>& scripts() const { return scripts_; }
    const std::vector<std::string>& addresses() const { return addresses_; }
    const std::vector<reply>& replies() const { return replies_; }

private:
    bool take(std::function<void()>& fn);

    std::string title_;
    int width_ = 0;
    int height_ = 0;
    size_hint hint_ = size_hint::none;
    std::map<std::string, binding> bindings_;
    std::vector<std::string> bound_order_;
    std::vector<std::string> scripts_;
    std::vector<std::string> addresses_;
    std::vector<reply> replies_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool terminated_ = false;
};

}  // namespace Orvanel::platform
