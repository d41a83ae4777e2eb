#include "app/app_settings.hpp"

#include "support/env_guard.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

namespace Orvanel::app {
namespace {

TEST(app_settings, the_environment_replaces_the_built_in_addresses) {
    {
        test::env_guard web(web_app_address_variable, std::nullopt), data(data_server_address_variable, "");
        EXPECT_EQ(web_app_address(), builtin_web_app_address);
        EXPECT_EQ(data_server_address(), builtin_data_server_address);
    }
    test::env_guard web(web_app_address_variable, "http://127.0.0.1:8000/wa/"),
        data(data_server_address_variable, "http://u:p@127.0.0.1:8001/app_server");
    EXPECT_EQ(web_app_address(), "http://127.0.0.1:8000/wa/");
    EXPECT_EQ(data_server_address(), "http://u:p@127.0.0.1:8001/app_server");
}

TEST(redacted_address, hides_the_password_and_nothing_else) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://orvapp:secret@data.example/app_server", "https://orvapp:***@data.example/app_server"},
        {"https://orvapp:s%40c@ret@data.example/a?b=c@d", "https://orvapp:***@data.example/a?b=c@d"},
        {"https://orvapp@data.example/app_server", "https://orvapp@data.example/app_server"},
        {"https://data.example/a:b@c", "https://data.example/a:b@c"},
        {"https://data.example:8443/", "https://data.example:8443/"},
        {"u:p@host", "u:***@host"},
        {"", ""},
        {"https://", "https://"},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(redacted_address(address), expected) << address;
    EXPECT_EQ(redacted_address(builtin_data_server_address).find(builtin_data_server_address + 15),
              std::string::npos);
}

TEST(address_without_credentials, drops_the_user_information_and_nothing_else) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://orvapp:secret@data.example/anna.zip", "https://data.example/anna.zip"},
        {"http://orvapp@127.0.0.1:8/a?b=c@d", "http://127.0.0.1:8/a?b=c@d"},
        {"https://orvapp:s%40c@ret@data.example", "https://data.example"},
        {"https://data.example/a:b@c", "https://data.example/a:b@c"},
        {"https://data.example:8443/", "https://data.example:8443/"},
        {"", ""},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(address_without_credentials(address), expected) << address;
    EXPECT_EQ(boost::json::serialize(without_credentials(boost::json::parse(
                  R"({"dataUrl":"http://u:p@h/a.zip","voices":[{"demoUrl":"https://u:p@h/d"}],"note":"u:p@h"})"))),
              R"({"dataUrl":"http://h/a.zip","voices":[{"demoUrl":"https://h/d"}],"note":"u:p@h"})");
}

TEST(redacted_json, hides_the_passwords_of_every_address_in_a_package_entry) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name":"Anna","dataUrl":"http://u:secret@127.0.0.1:1/anna.zip","version":{"major":3,"minor":0}})",
         R"({"name":"Anna","dataUrl":"http://u:***@127.0.0.1:1/anna.zip","version":{"major":3,"minor":0}})"},
        {R"({"voices":[{"demoUrl":"https://a:b@x/d"},"https://c:d@y/"],"note":"u:p@host"})",
         R"({"voices":[{"demoUrl":"https://a:***@x/d"},"https://c:***@y/"],"note":"u:p@host"})"},
        {R"({"dataUrl":"https://data.example/anna.zip","n":1,"b":true,"z":null})",
         R"({"dataUrl":"https://data.example/anna.zip","n":1,"b":true,"z":null})"},
    };
    for (const auto& [entry, expected] : cases) EXPECT_EQ(redacted_json(boost::json::parse(entry)), expected) << entry;
}

}  // namespace
}  // namespace Orvanel::app
