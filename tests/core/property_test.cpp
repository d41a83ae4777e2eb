/*
 * Checks settings held in property objects. Each has a default, may be set, and may point at a
 * fall-back property whose effective value it answers until it is set itself. numeric_property
 * takes a name, default, minimum and maximum; string_property takes a name and, optionally, a
 * default. Locks are shared recursive mutexes attached with set_lock; the tests check that
 * operations hold them, that a setting keeps its mutex alive, and that readers through a chain see
 * whole values while another thread writes.
 */
#include "core/property.hpp"

#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/numeric_property.hpp"
#include "core/string_property.hpp"

namespace Orvanel {
namespace {

using real = numeric_property<double>;

// Accepts even numbers only, so that its fall-back's check has to step in.
class even_property : public property<std::uint32_t> {
public:
    // The default 2 is even, so it passes its own check.
    even_property() : property<std::uint32_t>("even", 2) {}
    bool set_from_string(const std::string&) override { return false; }
    boost::json::value to_json() const override { return boost::json::value(std::uint64_t(get())); }
    bool set_from_json(const boost::json::value&) override { return false; }
    // Odd candidates are refused; even ones are taken unchanged.
    bool check_value(const std::uint32_t& candidate, std::uint32_t& out) const override {
        if (candidate % 2) return false;
        out = candidate;
        return true;
    }
};

TEST(Property, NewSettingAnswersItsDefault) {
    real s("rate", 1.0, 0.2, 5.0);
    EXPECT_EQ(s.get(), 1.0);
    EXPECT_EQ(s.get_default(), 1.0);
    // is_set(false) asks about this setting alone; is_set(true) also counts a value set on the
    // fall-back, as the next test shows.
    EXPECT_FALSE(s.is_set(false));
    EXPECT_FALSE(s.is_set(true));
    EXPECT_EQ(s.get_name(), "rate");
    EXPECT_FALSE(s.is_exported());
    EXPECT_FALSE(s.get_lock());
    EXPECT_EQ(s.get_fallback(), nullptr);
}

TEST(Property, FallBackShowsThroughUntilSetAndAfterReset) {
    real fallback("rate", 1.0, 0.2, 5.0);
    real s("rate", 1.0, 0.2, 5.0);
    s.set_fallback(&fallback);
    ASSERT_TRUE(fallback.set_value(3.0));

    EXPECT_EQ(s.get(), 3.0);
    EXPECT_FALSE(s.is_set(false));
    EXPECT_TRUE(s.is_set(true));
    EXPECT_EQ(s.to_json(), boost::json::value(3.0));  // the effective value, not an absent one

    ASSERT_TRUE(s.set_value(2.0));
    EXPECT_EQ(s.get(), 2.0);
    EXPECT_TRUE(s.is_set(false));
    // Setting here leaves the fall-back's own value alone.
    EXPECT_EQ(fallback.get(), 3.0);

    s.reset();
    // reset clears the own value but keeps the fall-back link, so the fall-back's 3.0 shows again.
    EXPECT_EQ(s.get(), 3.0);
    EXPECT_FALSE(s.is_set(false));
    EXPECT_EQ(s.get_fallback(), &fallback);
    EXPECT_EQ(fallback.get(), 3.0);
    EXPECT_TRUE(fallback.is_set(false));

    fallback.reset();
    EXPECT_FALSE(s.is_set(true));
    s.set_fallback(nullptr);
    ASSERT_TRUE(s.set_value(4.0));
    s.reset();
    // With no fall-back, reset returns to the default given to the constructor.
    EXPECT_EQ(s.get(), 1.0);
}

TEST(Property, RejectedCandidateIsCheckedByTheFallBackAndStoredHere) {
    numeric_property<std::uint32_t> fallback("even", 4, 0, 10);
    even_property s;
    s.set_fallback(&fallback);

    ASSERT_TRUE(s.set_value(15));  // odd: the fall-back clamps it to 10
    EXPECT_EQ(s.get(), 10u);
    EXPECT_TRUE(s.is_set(false));
    // The clamped value is stored in s; the fall-back only checked it and stays unset at 4.
    EXPECT_FALSE(fallback.is_set(false));
    EXPECT_EQ(fallback.get(), 4u);

    ASSERT_TRUE(s.set_value(6));
    EXPECT_EQ(s.get(), 6u);

    even_property alone;
    // With no fall-back the refused odd value is dropped and the default 2 stays.
    EXPECT_FALSE(alone.set_value(3));
    EXPECT_EQ(alone.get(), 2u);
    EXPECT_FALSE(alone.is_set(false));
}

TEST(Property, ThreeLinkChainAnswersThroughEveryLink) {
    // Each link has its own mutex, as when the settings came from different registries.
    string_property a("name", "a-default"), b("name", "b-default"), c("name", "c-default");
    for (auto* s : {&a, &b, &c}) s->set_lock(std::make_shared<std::recursive_mutex>());
    a.set_fallback(&b);
    b.set_fallback(&c);

    EXPECT_EQ(a.get(), "c-default");  // not a's own default
    EXPECT_FALSE(a.is_set(true));

    ASSERT_TRUE(c.set_value("from c"));
    EXPECT_EQ(a.get(), "from c");
    EXPECT_EQ(b.get(), "from c");
    EXPECT_TRUE(a.is_set(true));
    // The value comes from c, so neither a nor b counts as set on its own.
    EXPECT_FALSE(a.is_set(false));
    EXPECT_FALSE(b.is_set(false));

    ASSERT_TRUE(b.set_value("from b"));
    EXPECT_EQ(a.get(), "from b");
    // An empty string is a value like any other and hides the rest of the chain.
    ASSERT_TRUE(a.set_value(""));
    EXPECT_EQ(a.get(), "");
    a.reset();
    b.reset();
    // Resetting a and b lets c's value show through both again.
    EXPECT_EQ(a.get(), "from c");
}

// The try happens on a fresh thread because a recursive mutex would let the holding thread take it
// again, hiding that it is held.
bool free_for_another_thread(std::recursive_mutex& mutex) {
    bool taken = false;
    std::thread([&] {
        taken = mutex.try_lock();
        if (taken) mutex.unlock();
    }).join();
    return taken;
}

TEST(Property, OperationsHoldTheSettingsLock) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    string_property s("name");
    s.set_lock(mutex);
    {
        settings_lock lock(s);
        // Re-entry from the thread that holds the lock works (the mutex is recursive)...
        ASSERT_TRUE(s.set_value("x"));
        EXPECT_EQ(s.get(), "x");
        // ...and another thread cannot take it meanwhile.
        EXPECT_FALSE(free_for_another_thread(*mutex));
    }
    // Once settings_lock leaves scope the mutex is free again.
    EXPECT_TRUE(free_for_another_thread(*mutex));

    // The setting keeps the mutex alive after its giver lets go of it.
    std::weak_ptr<std::recursive_mutex> weak = mutex;
    mutex.reset();
    EXPECT_FALSE(weak.expired());
    // The setting still works because it holds its own share of the mutex.
    EXPECT_TRUE(s.set_value("y"));
}

// Both properties share one mutex. The reader must only ever see base's default or one of the two
// whole 64-character strings, never top's own default.
TEST(Property, ConcurrentReadersAndWritersThroughAChain) {
    auto mutex = std::make_shared<std::recursive_mutex>();
    string_property base("name", "base"), top("name", "top");
    base.set_lock(mutex);
    top.set_lock(mutex);
    top.set_fallback(&base);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            base.set_value(i % 2 ? std::string(64, 'a') : std::string(64, 'b'));
            // Every third step resets base so the reader also meets its default.
            if (i % 3 == 0) base.reset();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto v = top.get();
        ASSERT_TRUE(v == "base" || v == std::string(64, 'a') || v == std::string(64, 'b')) << v;
    }
    writer.join();
}

}  // namespace
}  // namespace Orvanel
