#include "platform/shell.hpp"
#include "support/platform/fake_shell.hpp"

#include <gtest/gtest.h>

namespace Orvanel::platform {
namespace {

TEST(is_web_address, accepts_absolute_http_and_https_only) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/a?b=c#d", true},
        {"https://user@example.org:8443/path%20with%20space", true},
        {"http://127.0.0.1:8080/x", true},
        {"", false},
        {"example.org", false},
        {"//example.org/", false},
        {"/etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"mailto:someone@example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org/", false},
        {"https://example.org/\n", false},
        {" https://example.org/", false},
        {"https://example.org/\xd0\xb0", false},
        {"smb://server/share", false},
        {"https:example.org", false},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(is_web_address(address), expected) << address;
}

TEST(fake_shell, records_what_it_opens_and_refuses_other_addresses) {
    fake_shell shell;
    EXPECT_TRUE(shell.open_address("https://example.org/"));
    EXPECT_FALSE(shell.open_address("file:///etc/passwd"));
    EXPECT_TRUE(shell.open_file("/tmp/addon.nvda-addon"));
    EXPECT_EQ(shell.opened_addresses(), std::vector<std::string>{"https://example.org/"});
    EXPECT_EQ(shell.opened_files(), std::vector<std::string>{"/tmp/addon.nvda-addon"});
}

TEST(gio_shell, refuses_what_is_not_a_web_address_without_launching) {
    gio_shell shell;
    EXPECT_FALSE(shell.open_address("file:///etc/passwd"));
    EXPECT_FALSE(shell.open_address("xdg-open /etc/passwd"));
}

}  // namespace
}  // namespace Orvanel::platform
