/*
 * Checks language_info::is_stale against the dictionary records that a fake package client
 * publishes for the language, through a provider installed for each case. Each table row replays a
 * sequence of directory states on one fresh info and folder, so the record remembered from an
 * earlier check decides the later answers. A second test covers the cases where no answer can be
 * had: no client, no directory, or a directory that lists the language only under a name of
 * different case.
 */
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "language/language_info.hpp"
#include "language/package_client_interface.hpp"
#include "support/fake_package_client.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

class test_info : public language_info {
public:
    explicit test_info(const std::string& data_path) : language_info("Russian", data_path, "/dicts/Russian") {}
    unsigned get_ms_language_id() const override { return 1049; }
};

// Installs a provider for the life of the guard and puts the old one back.
class provider_guard {
public:
    // The lambda captures the shared_ptr by value, so the client lives as long as the installed
    // provider. set_package_client_provider returns the provider it replaces, and the destructor
    // reinstalls that one.
    explicit provider_guard(std::shared_ptr<package_client_interface> client)
        : previous_(set_package_client_provider([client] { return client; })) {}
    ~provider_guard() { set_package_client_provider(std::move(previous_)); }

private:
    package_client_provider previous_;
};

// Each present version gets a dictionary with fixed text, so records differ only in which versions
// they carry.
published_language record(std::optional<std::uint64_t> system, std::optional<std::uint64_t> user) {
    published_language result;
    if (system) result.system_dictionary = published_dictionary{*system, "system text"};
    if (user) result.user_dictionary = published_dictionary{*user, "user text"};
    return result;
}

// One stale check: the directory's entry for the language (none: the directory
// does not list it), and the answer.
struct check {
    std::optional<published_language> entry;
    bool stale;
};

TEST(StaleCheck, ComparesThePublishedDictionaryWithTheOneSeenLast) {
    using std::nullopt;
    struct row {
        const char* what;
        std::vector<check> checks;
    };
    const row rows[] = {
        {"a first system dictionary is stale, the same one again is not",
         {{record(5, nullopt), true}, {record(5, nullopt), false}, {record(6, nullopt), true}}},
        {"a lower system version is not stale",
         {{record(5, nullopt), true}, {record(4, nullopt), false}, {record(5, nullopt), true}}},
        {"user versions rise and fall; the lower record is still stored",
         {{record(nullopt, 3), true},
          {record(nullopt, 4), true},
          {record(nullopt, 3), false},
          {record(nullopt, 4), true}}},
        {"with a system dictionary the user dictionary is not looked at",
         {{record(2, 1), true}, {record(2, 9), false}}},
        {"a system dictionary after user-only records is new",
         {{record(nullopt, 2), true}, {record(1, 2), true}, {record(1, 3), false}}},
        {"a record without dictionaries is never stale",
         {{record(nullopt, nullopt), false}, {record(nullopt, 1), true}}},
        {"an absent entry keeps the record seen before",
         {{record(1, nullopt), true}, {nullopt, false}, {record(1, nullopt), false}}},
        {"versions compare as unsigned 64-bit numbers",
         {{record(0xFFFFFFFFull, nullopt), true}, {record(0x1'0000'0000ull, nullopt), true}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh folder and info for each row keep the record seen last from leaking from one row
        // into the next.
        test::temp_folder t;
        test_info info(t.path());
        auto client = std::make_shared<test::fake_package_client>();
        // emplace turns the absent directory into an empty map; a client with no directory at all
        // is never stale, as the second test shows.
        client->directory.emplace();
        provider_guard guard(client);
        int step = 0;
        for (const auto& c : r.checks) {
            SCOPED_TRACE(step++);
            // Clearing before each step means a nullopt entry leaves the language unlisted rather
            // than repeating the previous entry.
            client->directory->clear();
            if (c.entry) (*client->directory)["Russian"] = *c.entry;
            EXPECT_EQ(info.is_stale(), c.stale);
        }
    }
}

TEST(StaleCheck, NeverStaleWithoutClientDirectoryOrExactName) {
    test::temp_folder t;
    test_info info(t.path());
    {
        // The installed provider hands out a null client.
        provider_guard guard(nullptr);
        EXPECT_FALSE(info.is_stale());
    }
    auto client = std::make_shared<test::fake_package_client>();
    provider_guard guard(client);
    EXPECT_FALSE(info.is_stale());  // no directory
    client->directory.emplace();
    (*client->directory)["russian"] = record(1, 1);
    EXPECT_FALSE(info.is_stale());  // names are exact
    // No exact match also means no record is stored, so the lowercase entry leaves nothing behind.
    EXPECT_FALSE(info.get_last_package_record());
    (*client->directory)["Russian"] = record(1, 1);
    EXPECT_TRUE(info.is_stale());
    ASSERT_TRUE(info.get_last_package_record());
    // The record is stored once the exact name matches, and its version compares as an unsigned
    // value, hence 1u.
    EXPECT_EQ(info.get_last_package_record()->system_dictionary->version, 1u);
}

}  // namespace
}  // namespace Orvanel
