/*
 * Tests fetch_directory, which downloads the directory JSON with curl, parses it as it arrives and
 * keeps the last good result for copy_current_directory. The fixture first fetches a known
 * directory, so each failure case can check that the stored copy is unchanged. Failures come as
 * two kinds of exception: json_error when the text ends without a complete value or is not an
 * object, and curl::exception for HTTP and transfer errors, for a body of max_directory_size or
 * more, and for parse errors met inside the stream, which end the write. A progress callback, such
 * as a task's transfer_progress, can stop a fetch, and one case covers https with a CA file named
 * in the environment.
 */
#include "app/directory_fetch.hpp"

#include <gtest/gtest.h>

#include <future>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "app/async_task.hpp"
#include "core/json_access.hpp"
#include "support/data_server.hpp"
#include "support/env_guard.hpp"

namespace Orvanel::app {
namespace {

namespace json = boost::json;

// The version that directory_url puts into the as= query parameter.
const std::string version = "2.14.13-win";
// The directory stored by SetUp; every failure case expects it to remain the current one.
const std::string kept_directory = R"({"languages":[],"defaultVoices":{},"kept":true})";

// Wraps 1 in depth objects: depth 2 gives {"a":{"a":1}}. It is used at 32 and 33 to test the
// parser's nesting limit.
std::string nested_objects(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(static_cast<std::size_t>(depth), '}');
    return s;
}

class directory_fetch_test : public ::testing::Test {
protected:
    test::data_server server;
    std::vector<std::string> log;
    // Collects log lines; SetUp clears them so each test sees only its own.
    log_function recorder = [this](const std::string& line) { log.push_back(line); };

    // Fetches a known directory first, so that every failure can be checked to keep it.
    void SetUp() override {
        server.put("app_server.json", kept_directory);
        // /app_server is answered from the app_server.json placed just before.
        fetch_directory(server.url("/app_server"), version, recorder);
        // An ASSERT in SetUp stops the test if the known directory was not stored.
        ASSERT_EQ(json::serialize(copy_current_directory()), kept_directory);
        log.clear();
    }
};

TEST_F(directory_fetch_test, fetches_parses_and_keeps_the_directory) {
    // The query is appended after the path, and the user and password in the address are kept.
    EXPECT_EQ(directory_url("https://orvapp:pw@data.example/app_server", version),
              "https://orvapp:pw@data.example/app_server?as=2.14.13-win&t=dir");

    // A long run of white space inside the object, which the parse must carry through to the final
    // member.
    const std::string document = R"({"languages":[{"name":"English"}],"defaultVoices":{"en":{"*":"tessa"}},"x":)" +
                                 std::string(200000, ' ') + "1}";
    server.put("app_server.json", document);
    json::value fetched = fetch_directory(server.url("/app_server"), version, recorder);
    // Both sides are reparsed and serialized, so the white space in document does not affect the
    // comparison.
    EXPECT_EQ(json::serialize(fetched), json::serialize(json::parse(document)));
    EXPECT_EQ(json::serialize(copy_current_directory()), json::serialize(fetched));
    // A successful fetch logs only "Getting json".
    EXPECT_EQ(log, std::vector<std::string>{"Getting json"});
    // The request path shows that fetch_directory built its address with directory_url.
    EXPECT_EQ(server.requests().back(), "/app_server?as=2.14.13-win&t=dir");

    // A large document within the limit, and nesting of 32, the most the parser takes.
    EXPECT_TRUE(fetch_directory(server.url("/padded?size=" + std::to_string(max_directory_size - 2) + "&rest="), version,
                                recorder)
                    .is_object());
    // 32 levels of nesting: the most accepted; the failure table uses 33.
    server.put("app_server.json", nested_objects(32));
    EXPECT_TRUE(fetch_directory(server.url("/app_server"), version, recorder).is_object());
}

TEST_F(directory_fetch_test, every_failure_is_reported_and_keeps_the_previous_directory) {
    struct row {
        const char* name;
        std::string body;     // served at /app_server
        std::string address;  // empty: the server's /app_server with credentials
        int curl_code;        // 0: a JSON error is expected
        std::string text;     // the JSON error's text
    };
    // A value that is complete but not an object, or text that ends too soon, gives json_error.
    // Wrong JSON text inside the stream, a refused request, a cut body, or a padded body of
    // exactly max_directory_size (two bytes more than the accepted case) gives a curl code.
    const std::vector<row> rows = {
        {"empty body", "", "", 0, "incomplete JSON"},
        {"white space only", "  \n", "", 0, "incomplete JSON"},
        {"ends early", R"({"languages": [)", "", 0, "incomplete JSON"},
        {"an array", "[1, 2]", "", 0, "value is not an object"},
        {"a string", R"("directory")", "", 0, "value is not an object"},
        {"syntax error in the first block", R"({"languages": ]})", "", CURLE_WRITE_ERROR, ""},
        {"nesting of 33", nested_objects(33), "", CURLE_WRITE_ERROR, ""},
        {"extra data after the value", R"({"languages": []} {})", "", CURLE_WRITE_ERROR, ""},
        {"comment", "{} // no", "", CURLE_WRITE_ERROR, ""},
        {"invalid UTF-8", "{\"a\": \"\xff\"}", "", CURLE_WRITE_ERROR, ""},
        {"no credentials", "{}", server.url("/app_server", false), CURLE_HTTP_RETURNED_ERROR, ""},
        {"HTTP error", "{}", server.url("/status/500"), CURLE_HTTP_RETURNED_ERROR, ""},
        {"cut off", "{}", server.url("/cut/app_server.json"), CURLE_PARTIAL_FILE, ""},
        {"larger than the limit", "{}", server.url("/padded?size=" + std::to_string(max_directory_size) + "&rest="),
         CURLE_WRITE_ERROR, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        server.put("app_server.json", r.body);
        // An empty address means the credentialed /app_server, so only the rows that test the
        // address itself name one.
        const std::string address = r.address.empty() ? server.url("/app_server") : r.address;
        try {
            fetch_directory(address, version, recorder);
            // Reached only if the fetch returned, meaning the row was accepted when it should have
            // failed.
            ADD_FAILURE() << "no failure";
        } catch (const curl::exception& e) {
            EXPECT_EQ(static_cast<int>(e.code), r.curl_code) << e.what();
        } catch (const json_error& e) {
            EXPECT_EQ(r.curl_code, 0);
            EXPECT_EQ(std::string(e.what()), r.text);
        }
        // Checked after every row, so no kind of failure replaces the stored directory.
        EXPECT_EQ(json::serialize(copy_current_directory()), kept_directory);
    }
}

TEST_F(directory_fetch_test, a_parse_error_stops_the_transfer_at_once) {
    // A broken first block followed by a long, slow body: the fetch must not
    // wait for the rest.
    const std::string body = "{\"languages\": ]" + std::string(1 << 20, ' ');
    server.put("broken.json", body);
    // Updated by each progress call, so after the throw they hold the last values curl reported.
    double last = 0, total = 0;
    EXPECT_THROW(fetch_directory(server.url("/slow/broken.json"), version, recorder,
                                 [&](double t, double now) {
                                     total = t;
                                     last = now;
                                     return true;
                                 }),
                 curl::exception);
    // The total shows that the whole length was announced, so last can be measured against it.
    EXPECT_EQ(total, static_cast<double>(body.size()));
    // Progress stopped before a quarter of the body arrived, so the fetch ended at the parse
    // error, not at the end of the body.
    EXPECT_LT(last, total / 4);
    EXPECT_EQ(json::serialize(copy_current_directory()), kept_directory);
}

// A task whose stop_requested is already set makes transfer_progress end the fetch of the stalling
// address with CURLE_ABORTED_BY_CALLBACK.
TEST_F(directory_fetch_test, a_task_asked_to_stop_aborts_its_fetch) {
    struct idle_task : async_task {
        void run() override {}
    } task;
    task.stop_requested = true;
    try {
        fetch_directory(server.url("/stall"), version, recorder, task.transfer_progress());
        ADD_FAILURE() << "no failure";
    } catch (const curl::exception& e) {
        EXPECT_EQ(e.code, CURLE_ABORTED_BY_CALLBACK);
    }
    EXPECT_EQ(json::serialize(copy_current_directory()), kept_directory);
}

TEST(directory_fetch_tls, a_task_fetches_over_https_with_authentication) {
    test::data_server server(test::data_server::options{.tls = true});
    server.put("app_server.json", R"({"languages":[],"over":"tls"})");
    // Points ORVANEL_KESTRA_CA_FILE at the test server's CA while ca lives, so the TLS connection
    // can be verified.
    test::env_guard ca("ORVANEL_KESTRA_CA_FILE", server.ca_file());

    struct fetch_task : async_task {
        std::string address;
        std::promise<std::string> result;
        // Every outcome, including an exception, sets the promise, so the test's bounded wait gets
        // a readable answer.
        void run() override {
            try {
                // {} passes no log function.
                result.set_value(json::serialize(fetch_directory(address, version, {}, transfer_progress())));
            } catch (const std::exception& e) {
                result.set_value(std::string("Error: ") + e.what());
            }
        }
    };
    auto task = std::make_shared<fetch_task>();
    task->address = server.tls_url("/app_server");
    auto fetched = task->result.get_future();
    task_runner runner;
    runner.start(task, json::object());
    ASSERT_EQ(fetched.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(fetched.get(), R"({"languages":[],"over":"tls"})");
    // A fetch made on a task thread also replaces the stored directory.
    EXPECT_EQ(json::serialize(copy_current_directory()), R"({"languages":[],"over":"tls"})");
    EXPECT_TRUE(runner.shut_down(std::chrono::seconds(20)));

    // A data server address on https never lets a redirect go down to plain http.
    server.put("plain.json", "{}");
    // The fetch must throw rather than follow the redirect to the plain address.
    EXPECT_THROW(fetch_directory(server.tls_url("/redirect?to=" + server.url("/plain.json")), version, {}),
                 curl::exception);
}

}  // namespace
}  // namespace Orvanel::app
