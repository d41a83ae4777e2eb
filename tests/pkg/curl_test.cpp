#include "pkg/curl.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "support/data_server.hpp"
#include "support/env_guard.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

using test::data_server;
using test::env_guard;

// Bytes that no encoding step would leave unchanged by accident.
std::string sample_bytes(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

struct received {
    std::string body;
    std::vector<std::size_t> blocks;
};

received get(const curl_handle& handle, const std::string& address, curl_progress_function progress = {}) {
    received r;
    curl_get(
        handle, address,
        [&](const char* data, std::size_t n) {
            r.body.append(data, n);
            r.blocks.push_back(n);
            return true;
        },
        std::move(progress));
    return r;
}

// The failure a GET raises, with whatever reached the sink before it.
struct failure {
    CURLcode code = CURLE_OK;
    std::string text;
    std::string body;
};

failure get_failure(const curl_handle& handle, const std::string& address) {
    failure f;
    try {
        curl_get(handle, address, [&](const char* data, std::size_t n) {
            f.body.append(data, n);
            return true;
        });
        ADD_FAILURE() << "no failure for " << address;
    } catch (const curl::exception& e) {
        f.code = e.code;
        f.text = e.what();
    }
    return f;
}

class http_client_test : public ::testing::Test {
protected:
    data_server server;
    const std::string document = sample_bytes(300 * 1024);

    void SetUp() override {
        server.put("doc.bin", document);
        server.put("small.txt", "hello from the data server\n");
    }
    curl_handle handle() { return make_curl_handle(server.url("")); }
};

TEST_F(http_client_test, body_reaches_the_sink_whole_and_in_order) {
    auto slow = get(handle(), server.url("/slow/small.txt?chunk=5&delay=5"));
    EXPECT_EQ(slow.body, "hello from the data server\n");
    EXPECT_GT(slow.blocks.size(), 1u);

    auto big = get(handle(), server.url("/doc.bin"));
    EXPECT_EQ(big.body.size(), document.size());
    EXPECT_TRUE(big.body == document);
}

TEST_F(http_client_test, failures_carry_libcurl_code_and_text_and_pass_no_body) {
    struct row {
        std::string address;
        CURLcode code;
        std::string text;  // empty: only the code is checked
    };
    const std::vector<row> rows = {
        {server.url("/small.txt", false), CURLE_HTTP_RETURNED_ERROR, "The requested URL returned error: 401"},
        {"http://orvapp:wrong@127.0.0.1:" + std::to_string(server.port()) + "/small.txt",
         CURLE_HTTP_RETURNED_ERROR, "The requested URL returned error: 401"},
        {server.url("/missing.txt"), CURLE_HTTP_RETURNED_ERROR, "The requested URL returned error: 404"},
        {server.url("/status/503"), CURLE_HTTP_RETURNED_ERROR, "The requested URL returned error: 503"},
        {server.url("/cut/doc.bin?keep=1000"), CURLE_PARTIAL_FILE,
         "transfer closed with " + std::to_string(document.size() - 1000) + " bytes remaining to read"},
    };
    auto h = handle();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        failure f = get_failure(h, r.address);
        EXPECT_EQ(f.code, r.code);
        if (!r.text.empty()) {
            EXPECT_EQ(f.text, r.text);
        }
        if (r.code == CURLE_HTTP_RETURNED_ERROR) {
            EXPECT_EQ(f.body, "");
        }
    }
    // The handle stays usable after every failure.
    EXPECT_EQ(get(h, server.url("/small.txt")).body, "hello from the data server\n");
}

TEST_F(http_client_test, a_sink_that_refuses_or_throws_aborts_at_once) {
    struct row {
        const char* name;
        std::function<bool()> answer;
    };
    const std::vector<row> rows = {
        {"false", [] { return false; }},
        {"throws", []() -> bool { throw std::runtime_error("sink broke"); }},
    };
    auto h = handle();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        int calls = 0;
        try {
            curl_get(h, server.url("/doc.bin"), [&](const char*, std::size_t) {
                ++calls;
                return r.answer();
            });
            ADD_FAILURE() << "no failure";
        } catch (const curl::exception& e) {
            EXPECT_EQ(e.code, CURLE_WRITE_ERROR);
            EXPECT_STRNE(e.what(), "");
            EXPECT_EQ(std::string(e.what()).find("sink broke"), std::string::npos);
        }
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(get(h, server.url("/doc.bin")).body.size(), document.size());
}

TEST_F(http_client_test, progress_sees_the_download_and_can_abort_it) {
    double last_total = 0, last_now = 0;
    auto r = get(handle(), server.url("/doc.bin"), [&](double total, double now) {
        EXPECT_GE(now, last_now);
        last_total = total;
        last_now = now;
        return true;
    });
    EXPECT_EQ(r.body.size(), document.size());
    EXPECT_EQ(last_total, static_cast<double>(document.size()));

    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        try {
            get(handle(), server.url("/stall"), [&](double, double now) -> bool {
                if (now < 1) return true;
                if (throws) throw std::runtime_error("progress broke");
                return false;
            });
            ADD_FAILURE() << "no failure";
        } catch (const curl::exception& e) {
            EXPECT_EQ(e.code, CURLE_ABORTED_BY_CALLBACK);
        }
    }
}

TEST_F(http_client_test, redirects_are_followed_and_compressed_bodies_decoded) {
    auto r = get(handle(), server.url("/redirect?to=/small.txt"));
    EXPECT_EQ(r.body, "hello from the data server\n");
    auto absolute = get(handle(), server.url("/redirect?code=301&to=" + server.url("/doc.bin", true)));
    EXPECT_TRUE(absolute.body == document);

    EXPECT_EQ(get_failure(handle(), server.url("/loop")).code, CURLE_TOO_MANY_REDIRECTS);

    auto gz = get(handle(), server.url("/gzip/doc.bin"));
    EXPECT_TRUE(gz.body == document);
}

TEST_F(http_client_test, plain_http_only_where_the_configured_address_is_plain_http) {
    struct row {
        const char* name;
        curl_handle handle;
        std::string address;
        bool works;
    };
    const std::string plain = server.url("/small.txt");
    const std::vector<row> rows = {
        {"https-only handle", make_curl_handle(), plain, false},
        {"handle for an https address", make_curl_handle("https://example.invalid/app_server"), plain, false},
        {"handle for an http address", make_curl_handle("http://example.invalid/app_server"), plain, true},
        {"upper-case scheme", make_curl_handle("HTTP://example.invalid/app_server"), plain, true},
        {"no other protocol", handle(), "file:///etc/hostname", false},
        {"ftp neither", handle(), "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.works) {
            EXPECT_EQ(get(r.handle, r.address).body, "hello from the data server\n");
        } else {
            EXPECT_EQ(get_failure(r.handle, r.address).code, CURLE_UNSUPPORTED_PROTOCOL);
        }
    }
}

TEST(http_client_global, setup_runs_once_from_many_threads) {
    std::atomic<const curl_global_marker*> seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &curl_global_setup(); });
    for (auto& t : threads) t.join();
    for (auto& s : seen) EXPECT_EQ(s.load(), &curl_global_setup());
}

class https_client_test : public ::testing::Test {
protected:
    data_server server{data_server::options{.tls = true}};
    void SetUp() override { server.put("small.txt", "over tls\n"); }
};

TEST_F(https_client_test, trusts_the_extra_ca_file_and_nothing_unknown) {
    {
        env_guard ca("ORVANEL_KESTRA_CA_FILE", server.ca_file());
        auto h = make_curl_handle(server.tls_url("/app_server"));
        EXPECT_EQ(get(h, server.tls_url("/small.txt")).body, "over tls\n");
        EXPECT_EQ(get_failure(h, server.tls_url("/small.txt", false)).code, CURLE_HTTP_RETURNED_ERROR);
        // A redirect from https down to plain http is refused.
        failure down = get_failure(h, server.tls_url("/redirect?to=" + server.url("/small.txt")));
        EXPECT_EQ(down.code, CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_EQ(down.body, "");
    }
    {
        env_guard ca("ORVANEL_KESTRA_CA_FILE", std::nullopt);
        auto h = make_curl_handle(server.tls_url("/app_server"));
        EXPECT_EQ(get_failure(h, server.tls_url("/small.txt")).code, CURLE_PEER_FAILED_VERIFICATION);
    }
    {
        test::temp_folder empty;
        env_guard ca("ORVANEL_KESTRA_CA_FILE", empty / "missing.pem");
        auto h = make_curl_handle(server.tls_url("/app_server"));
        EXPECT_EQ(get_failure(h, server.tls_url("/small.txt")).code, CURLE_SSL_CACERT_BADFILE);
    }
    // Only the two permitted requests reached the server's content.
    std::vector<std::string> requests = server.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/small.txt"), 2);
}

}  // namespace
}  // namespace Orvanel
