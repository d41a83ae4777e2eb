/*
 * One process-wide provider is kept in a function-local static slot behind a mutex. Setting the
 * provider swaps it under the lock. A lookup copies the provider under the lock and then calls it
 * after the lock is released.
 */
#include "language/package_client_interface.hpp"

#include <mutex>
#include <utility>

namespace Orvanel {

namespace {

struct provider_slot {
    std::mutex mutex;
    package_client_provider provider;
};

provider_slot& slot() {
    static provider_slot instance;
    return instance;
}

}  // namespace

package_client_provider set_package_client_provider(package_client_provider provider) {
    std::lock_guard guard(slot().mutex);
    std::swap(slot().provider, provider);
    return provider;
}

std::shared_ptr<package_client_interface> current_package_client() {
    package_client_provider provider;
    {
        std::lock_guard guard(slot().mutex);
        provider = slot().provider;
    }
    return provider ? provider() : nullptr;
}

}  // namespace Orvanel
