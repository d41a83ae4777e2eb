/*
 * Keeps one process-wide engine pointer behind a mutex, so readers copy it and a writer exchanges
 * it in one step. The constructor ties the language side's package-client provider to whichever
 * engine is current at each call.
 */
#include "synthesis/engine_holder.hpp"

#include "language/package_client_interface.hpp"
#include "synthesis/engine.hpp"

namespace Orvanel {

engine_holder& engine_holder::instance() {
    // A function-local static, so the holder and its provider are set up once, on first use.
    static engine_holder holder;
    return holder;
}

engine_holder::engine_holder() {
    // The language descriptions reach the current engine's package client
    // through this provider.
    set_package_client_provider([]() -> std::shared_ptr<package_client_interface> {
        auto current = current_engine();
        // The copy of the client keeps it alive after this engine copy is dropped.
        return current ? current->get_package_client() : nullptr;
    });
}

std::shared_ptr<engine> engine_holder::get() {
    std::lock_guard guard(mutex_);
    return engine_;
}

std::shared_ptr<engine> engine_holder::replace(std::shared_ptr<engine> next) {
    std::lock_guard guard(mutex_);
    std::swap(engine_, next);
    // next now holds the previous engine, which the caller releases after the guard is gone.
    return next;
}

std::shared_ptr<engine> current_engine() { return engine_holder::instance().get(); }

}  // namespace Orvanel
