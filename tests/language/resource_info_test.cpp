/*
 * Tests how resource_info_get_instance caches what create_instance builds. The subclass's
 * staleness and failure are switched by plain flags, and it numbers each object it builds. The
 * tests expect one creation per fresh info and a new object once is_stale answers true. They also
 * expect no cached object after a creation that throws, and one shared object across concurrent
 * first requests.
 */
#include "language/resource_info.hpp"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

struct thing {
    int serial;
};

// is_stale and create_instance are the two hooks that resource_info_get_instance calls; the public
// flags below let each test steer them.
class counting_info : public resource_info<thing> {
public:
    counting_info() : resource_info<thing>("Thing", "/data/thing") {}

    bool is_stale() override { return stale; }
    std::shared_ptr<thing> create_instance() override {
        if (fail) throw std::runtime_error("Unable to open /data/thing/thing.dat");
        // created counts constructions and also serves as each object's serial, so the first
        // object built has serial 1.
        return std::make_shared<thing>(thing{++created});
    }

    bool stale = false;
    bool fail = false;
    // Atomic so that increments from several threads calling create_instance at once would still
    // all be counted.
    std::atomic<int> created{0};
};

TEST(ResourceInfo, CreatesOnFirstRequestAndKeepsTheObject) {
    counting_info info;
    EXPECT_EQ(info.get_name(), "Thing");
    EXPECT_EQ(info.get_data_path(), "/data/thing");
    EXPECT_EQ(info.get_version_tag(), "");
    EXPECT_EQ(info.created, 0);
    auto first = resource_info_get_instance(info);
    auto second = resource_info_get_instance(info);
    EXPECT_EQ(first, second);
    EXPECT_EQ(info.created, 1);
}

TEST(ResourceInfo, AStaleInfoDropsItsObjectWhileHoldersKeepTheOldOne) {
    counting_info info;
    auto old = resource_info_get_instance(info);
    info.stale = true;
    auto renewed = resource_info_get_instance(info);
    EXPECT_NE(old, renewed);
    EXPECT_EQ(old->serial, 1);
    EXPECT_EQ(renewed->serial, 2);
}

TEST(ResourceInfo, AFailedCreationLeavesNothingAndTheNextRequestTriesAgain) {
    counting_info info;
    auto old = resource_info_get_instance(info);
    info.stale = true;
    info.fail = true;
    EXPECT_THROW(
        {
            try {
                resource_info_get_instance(info);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unable to open /data/thing/thing.dat");
                throw;
            }
        },
        std::runtime_error);
    // Clearing stale as well shows that the retry comes from the failed creation having left no
    // object, not from the staleness check.
    info.stale = false;
    info.fail = false;
    auto renewed = resource_info_get_instance(info);
    EXPECT_NE(renewed, old);
    // Serial 2, not 3, because the throwing call left before reaching ++created.
    EXPECT_EQ(renewed->serial, 2);
}

TEST(ResourceInfo, ConcurrentRequestsShareOneObject) {
    counting_info info;
    std::vector<std::shared_ptr<thing>> results(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so results needs no lock; the joins below make every
    // write visible before the checks.
    for (auto& slot : results) threads.emplace_back([&info, &slot] { slot = resource_info_get_instance(info); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(info.created, 1);
    for (const auto& r : results) EXPECT_EQ(r, results.front());
}

}  // namespace
}  // namespace Orvanel
