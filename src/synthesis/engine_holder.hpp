// The process-wide current engine. The application publishes each new engine
// here; readers (the package client, the languages' stale check through the
// package-client provider installed here) take a copy and keep their engine
// alive for as long as they hold it, even after a newer one was published.
//
// Threads: any thread. The holder's plain mutex is held only while the pointer
// is copied or exchanged; an engine is never destroyed with it held.
#pragma once

#include <memory>
#include <mutex>

namespace Orvanel {

class engine;

class engine_holder {
public:
    static engine_holder& instance();

    std::shared_ptr<engine> get();
    // Publishes the engine and returns the one it replaces (released by the
    // caller, outside the holder's mutex).
    std::shared_ptr<engine> replace(std::shared_ptr<engine> next);

private:
    engine_holder();

    std::mutex mutex_;
    std::shared_ptr<engine> engine_;
};

// A copy of the current engine; empty before the first one is published.
std::shared_ptr<engine> current_engine();

}  // namespace Orvanel
