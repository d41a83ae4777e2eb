#include "platform/folders.hpp"

#include "support/env_guard.hpp"

#include <gtest/gtest.h>

namespace Orvanel::platform {
namespace {

using std::nullopt;
using std::optional;
using std::string;

struct folders_case {
    optional<string> home, data_home, config_home;
    optional<string> common, user;
};

TEST(xdg_folders, follow_the_base_directory_rules) {
    const folders_case cases[] = {
        {"/home/ann", nullopt, nullopt, "/home/ann/.local/share", "/home/ann/.config"},
        {"/home/ann/", nullopt, nullopt, "/home/ann/.local/share", "/home/ann/.config"},
        {"/home/ann", "/data", "/conf", "/data", "/conf"},
        {nullopt, "/data", "/conf", "/data", "/conf"},
        {nullopt, "/data", nullopt, "/data", nullopt},
        {nullopt, nullopt, "/conf", nullopt, "/conf"},
        {nullopt, nullopt, nullopt, nullopt, nullopt},
        // Empty and relative values are ignored.
        {"/home/ann", "", "relative/conf", "/home/ann/.local/share", "/home/ann/.config"},
        {"", nullopt, nullopt, nullopt, nullopt},
        {"home/ann", nullopt, nullopt, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        test::env_guard home("HOME", c.home), data("XDG_DATA_HOME", c.data_home),
            config("XDG_CONFIG_HOME", c.config_home);
        xdg_folders folders;
        EXPECT_EQ(folders.common_data(), c.common) << c.home.value_or("-") << " " << c.data_home.value_or("-");
        EXPECT_EQ(folders.user_data(), c.user) << c.home.value_or("-") << " " << c.config_home.value_or("-");
    }
}

}  // namespace
}  // namespace Orvanel::platform
