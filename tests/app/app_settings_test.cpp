#include "app/app_settings.hpp"

#include "app/app_log.hpp"
#include "support/env_guard.hpp"
#include "support/temp_folder.hpp"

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
        // After another scheme, in a member name, with a quotation mark in it.
        {R"({"dataUrl":"x://https://u:secret@h/a.zip","https://k:secret@h/":1,"q":"https://u:se\"cret@h"})",
         R"({"dataUrl":"x://https://u:***@h/a.zip","https://k:***@h/":1,"q":"https://u:***@h"})"},
    };
    for (const auto& [entry, expected] : cases) EXPECT_EQ(redacted_json(boost::json::parse(entry)), expected) << entry;
}

TEST(data_server_passwords, are_the_configured_password_as_written_and_decoded) {
    using passwords = std::vector<std::string>;
    const std::pair<const char*, passwords> cases[] = {
        {"https://orvapp:s3cret0pw@data.example/app_server", {"s3cret0pw"}},
        {"http://orvapp:s3%40cret%2f@127.0.0.1:8/app_server", {"s3%40cret%2f", "s3@cret/"}},
        {"http://orvapp:50%25@h/app_server", {"50%25", "50%"}},
        {"http://orvapp:100%@h/app_server", {"100%"}},
        {"http://orvapp:a:b@h/app_server", {"a:b"}},
        {"http://orvapp:@h/app_server", {}},
        {"http://orvapp@h/app_server", {}},
        {"http://h/app_server", {}},
    };
    for (const auto& [address, expected] : cases) {
        test::env_guard data(data_server_address_variable, address);
        EXPECT_EQ(data_server_passwords(), expected) << address;
    }
    test::env_guard builtin(data_server_address_variable, std::nullopt);
    EXPECT_EQ(data_server_passwords(), passwords{"9mzlpoccpr4tvquo"});
}

// The secret as it stands, JSON-escaped in any way, twice escaped (JSON text in
// a string), overlapping itself; the rest of the text stays as written.
TEST(masked_secrets, hides_every_spelling_of_each_secret) {
    const std::vector<std::string> secrets{"pw0x", "p@ss"};
    const std::pair<const char*, const char*> cases[] = {
        {"no secret here: pw0 x p@s s", "no secret here: pw0 x p@s s"},
        {"pw0x", "***"},
        {"a pw0x b pw0x c", "a *** b *** c"},
        {"pw0pw0x", "pw0***"},
        {R"("pw\u0030x")", R"("***")"},
        {R"("\u0070\u0077\u0030\u0078")", R"("***")"},
        {R"("p\u0040ss" "p\/ss")", R"("***" "p\/ss")"},
        {R"("{\"k\":\"pw\\u0030x\"}")", R"("{\"k\":\"***\"}")"},
        {R"(\\pw0x\q\u00)", R"(\\***\q\u00)"},
        {"p@sspw0x", "***"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(masked_secrets(text, secrets), expected) << text;
    EXPECT_EQ(masked_secrets("an empty secret hides nothing", {""}), "an empty secret hides nothing");
    EXPECT_EQ(masked_secrets("pw0x", {}), "pw0x");
}

// Every line of the application log, whoever writes it, hides the configured
// data server's password: as written in the address and percent-decoded.
TEST(app_log, never_shows_the_configured_password) {
    test::temp_folder folder;
    const std::string log = folder / "app.log";
    {
        test::env_guard data(data_server_address_variable, "http://orvapp:l0g%40pw@127.0.0.1:8/app_server");
        ASSERT_TRUE(open_app_log(log));
        log_line("Error: 401 for http://orvapp:l0g%40pw@127.0.0.1:8/app_server");
        log_line(R"(decoded l0g@pw, escaped "l0g\u0040pw")");
        log_error("fetching", "l0g%40pw");
        log_error("the user orvapp");
    }
    {
        test::env_guard data(data_server_address_variable, "http://orvapp:@127.0.0.1:8/app_server");
        log_line("nothing to hide: orvapp:@127.0.0.1");
    }
    close_app_log();
    EXPECT_EQ(test::read_text(log), "Error: 401 for http://orvapp:***@127.0.0.1:8/app_server\n"
                                    "decoded ***, escaped \"***\"\n"
                                    "Error fetching: ***\n"
                                    "Error: the user orvapp\n"
                                    "nothing to hide: orvapp:@127.0.0.1\n");
}

}  // namespace
}  // namespace Orvanel::app
