// The application window: one top-level window with an embedded browser that
// shows the web page, lets the page call native functions and runs scripts in it.
//
// Threads: the thread that creates the web view is its UI thread. Every operation
// except dispatch() and terminate() must be called on the UI thread; bound
// functions and dispatched closures run there, one at a time. dispatch() and
// terminate() may be called from any thread while the object exists; the owner
// must not destroy it while another thread can still call them.
#pragma once

#include <functional>
#include <string>

namespace Orvanel::platform {

enum class size_hint { none, min, max, fixed };

class web_view {
public:
    // A page call: the call's id (chosen by the window) and the request, the JSON
    // text of the array of the call's arguments.
    using binding = std::function<void(const std::string& id, const std::string& request)>;

    virtual ~web_view() = default;

    virtual void set_title(const std::string& title) = 0;
    virtual void set_size(int width, int height, size_hint hint) = 0;
    // Makes window[name] in every page loaded afterwards (and in the current one)
    // a function that returns a promise and hands its call to fn. Binding a name
    // again replaces its function.
    virtual void bind(const std::string& name, binding fn) = 0;
    // Settles the promise of call id: status 0 resolves, anything else rejects.
    // The result is JSON text that the page parses; an empty result is undefined.
    // An id that is not pending (answered already, or from an earlier page) is ignored.
    virtual void resolve(const std::string& id, int status, const std::string& result) = 0;
    // Queues fn to run on the UI thread. Closures still queued when the web view
    // is destroyed are dropped without running.
    virtual void dispatch(std::function<void()> fn) = 0;
    // Evaluates a script in the current page; does not wait for it.
    virtual void eval(const std::string& script) = 0;
    virtual void navigate(const std::string& address) = 0;
    // Runs the UI loop until the window is closed or terminate() is called.
    virtual void run() = 0;
    virtual void terminate() = 0;
};

}  // namespace Orvanel::platform
