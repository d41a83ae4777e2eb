#include "pkg/directory_request.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "client_fixture.hpp"
#include "lock_holder_process.hpp"
#include "core/path.hpp"
#include "pkg/curl.hpp"
#include "pkg/report_statistic.hpp"
#include "pkg/reported_string_set.hpp"
#include "support/data_server.hpp"
#include "synthesis/synthesis_fixture.hpp"

// The used-voices set and the statistic are process-wide and take the files of
// the first client made in the process: each test runs in a process of its own
// under CTest.

namespace Orvanel::pkg {
namespace {

using test::client_folder;
using test::directory_document;
namespace json = boost::json;

// The value of key in a request line "/path?k=v&k=v", or nothing.
std::optional<std::string> query_value(const std::string& line, const std::string& key) {
    auto start = line.find('?');
    while (start != std::string::npos) {
        const auto end = line.find('&', start + 1);
        const std::string pair = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        if (pair.compare(0, key.size() + 1, key + "=") == 0) return pair.substr(key.size() + 1);
        start = end;
    }
    return std::nullopt;
}

json::object directory_with_dictionaries() {
    json::object document = directory_document();
    auto& english = document["languages"].as_array()[0].as_object();
    english["dictionary"] = {{"system", {{"version", 4}, {"text", "; V 4-!-a-!-b"}}},
                             {"user", {{"version", 2}, {"text", "; V 2"}}}};
    document["installId"] = "inst-1";
    document["tcode"] = "tc-9";
    return document;
}

struct request_fixture : client_folder {
    request_fixture() { server.put("app_server.json", json::serialize(directory_with_dictionaries())); }
    std::shared_ptr<package_client> make_client() {
        auto client = make();
        client->get_data_server_address().set_from_string(server.url("/app_server"));
        return client;
    }

    Orvanel::test::synthesis_fixture installation;
    Orvanel::test::data_server server;
};

TEST(BuildUrl, JoinsBasePathAndQueryWithoutEscaping) {
    struct row {
        request_address address;
        std::string url;
    };
    const row rows[] = {
        {{"https://h/app_server", "", {}}, "https://h/app_server"},
        {{"https://h", "dir", {{"b", "2"}, {"a", "x%2by"}}}, "https://h/dir?a=x%2by&b=2"},
        {{"https://h/s?k=1", "", {{"t", "dir"}, {"as", "a b"}}}, "https://h/s?k=1&as=a b&t=dir"},
    };
    for (const auto& r : rows) EXPECT_EQ(build_url(r.address), r.url);
}

TEST(DirectoryRequest, FetchesTheDirectoryWritesDictionariesAndCacheAndAcknowledges) {
    request_fixture f;
    f.folder.make_folder("pkg");
    write_encrypted_file(R"(["b","a"])", f.dir() + "/pc_u", f.key);
    write_encrypted_file(R"({"max":2.5})", f.dir() + "/pc_r", f.key);
    auto client = f.make_client();

    auto directory = client->do_get_dir_from_server();
    ASSERT_TRUE(directory);
    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.substr(0, request.find("&cb=")), "/app_server?as=app");
    const auto cb = query_value(request, "cb");
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->size(), 8u);
    EXPECT_EQ(cb->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(request.substr(request.find("&cv=")), "&cv=2.14.1&il=&iv=&mrtf=2.5&t=dir&uv=a%2bb");
    EXPECT_EQ(requests[1], request + "&ack=1");

    // What was delivered is reset.
    EXPECT_FALSE(is_regular_file(f.dir() + "/pc_u"));
    EXPECT_EQ(test::read_encrypted_json(f.dir() + "/pc_r", f.key).at("max"), 0.0);
    EXPECT_EQ(reported_string_set::instance().join(), "");
    // Dictionaries with their line breaks; the records keep only the versions.
    EXPECT_EQ(io::read_file(client->dictionary_path("English", "system")), "; V 4\na\nb");
    EXPECT_EQ(io::read_file(client->dictionary_path("English", "user")), "; V 2");
    ASSERT_TRUE(directory->language_index.at("English").system_dictionary);
    EXPECT_EQ(directory->language_index.at("English").system_dictionary->text, "");
    EXPECT_EQ(directory->language_index.at("English").system_dictionary->version, 4u);
    // The cache holds the document as served; only the returned copies carry "localTtl".
    const auto cached = test::read_encrypted_json(f.data_path(), f.key);
    EXPECT_EQ(cached, json::value(directory_with_dictionaries()));
    EXPECT_TRUE(directory->document.as_object().contains("localTtl"));
    ASSERT_TRUE(client->get_directory());
    EXPECT_EQ(client->find_language("English")->system_dictionary->version, 4u);

    // The next request reports the cached install id and code, and the
    // downloaded dictionaries of the installed languages.
    Orvanel::test::data_folder_writer(f.installation.data.path())
        .add_language("en", Orvanel::test::built_in_language("English"));
    engine_params params = f.installation.params();
    engine_holder::instance().replace(std::make_shared<engine>(params));
    client->do_get_dir_from_server({{"cv", "9.9"}, {"t", "other"}, {"uv", "x"}, {"mrtf", "5"}, {"zz", "1"}});
    const std::string second = f.server.requests().at(2);
    EXPECT_EQ(query_value(second, "i"), "inst-1");
    EXPECT_EQ(query_value(second, "tc"), "tc-9");
    EXPECT_EQ(query_value(second, "rf"), std::nullopt);
    EXPECT_EQ(query_value(second, "cv"), "9.9");
    EXPECT_EQ(query_value(second, "t"), "dir");
    EXPECT_EQ(query_value(second, "uv"), "");
    EXPECT_EQ(query_value(second, "mrtf"), "0");
    EXPECT_EQ(query_value(second, "zz"), "1");
    EXPECT_EQ(query_value(second, "il"), "English.2.0.4.2");
}

// The lock files carry nothing: opening one empties what an earlier program left.
TEST(DirectoryRequest, OpensBothLockFilesEmpty) {
    request_fixture f;
    const std::string locks[] = {"pkg/pc_data1.lock", "pkg/pc_data2.lock"};
    for (const auto& lock : locks) f.folder.write(lock, "left by an earlier program");
    auto client = f.make_client();
    ASSERT_TRUE(client->do_get_dir_from_server());
    for (const auto& lock : locks) EXPECT_EQ(io::read_file(f.folder / lock), "") << lock;
}

TEST(DirectoryRequest, AResponseThatIsNoDirectoryIsAcknowledgedWithStageThree) {
    request_fixture f;
    f.folder.make_folder("pkg");
    write_encrypted_file(R"(["a"])", f.dir() + "/pc_u", f.key);
    write_encrypted_file(json::serialize(directory_document()), f.data_path(), f.key);
    auto client = f.make_client();
    struct row {
        const char* body;
        const char* error;
    };
    for (const row& r : {row{"{}", "out of range"}, row{"[", ""}, row{"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", ""}}) {
        SCOPED_TRACE(r.body);
        f.server.put("app_server.json", r.body);
        const auto before = f.server.requests().size();
        try {
            client->do_get_dir_from_server();
            ADD_FAILURE() << "accepted";
        } catch (const bad_response_error& e) {
            if (*r.error) {
                EXPECT_STREQ(e.what(), r.error);
            }
        }
        const auto requests = f.server.requests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests.back(), requests[before] + "&ack=3");
        // (The set takes the files of the first client of the process.)
        if (reported_string_set::instance().file_path() == f.dir() + "/pc_u") {
            EXPECT_FALSE(is_regular_file(f.dir() + "/pc_u"));
        }
        EXPECT_EQ(query_value(requests[before], "i"), std::nullopt);
    }
    // The client's directory and the cache are those of before.
    EXPECT_EQ(test::read_encrypted_json(f.data_path(), f.key), json::value(directory_document()));
    EXPECT_EQ(client->get_directory()->document.at("vendorNote"), "kept");
}

TEST(DirectoryRequest, ATransferFailureChangesNothingAndSendsNoAcknowledgement) {
    request_fixture f;
    f.folder.make_folder("pkg");
    write_encrypted_file(R"(["a"])", f.dir() + "/pc_u", f.key);
    auto client = f.make_client();
    client->get_data_server_address().set_from_string(f.server.url("/status/500"));
    try {
        client->do_get_dir_from_server();
        ADD_FAILURE() << "accepted";
    } catch (const curl::exception& e) {
        EXPECT_EQ(e.code, CURLE_HTTP_RETURNED_ERROR);
        EXPECT_EQ(std::string(e.what()).find(f.server.settings().password), std::string::npos);
    }
    EXPECT_EQ(f.server.requests().size(), 1u);
    EXPECT_TRUE(is_regular_file(f.dir() + "/pc_u"));
    EXPECT_FALSE(is_regular_file(f.data_path()));
    EXPECT_FALSE(client->get_directory());

    client->get_data_server_address().set_from_string("");
    try {
        client->do_get_dir_from_server();
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No data server address is configured");
    }
}

TEST(DirectoryRequest, ACorruptCacheIsReportedAndItsKeysAreNotSent) {
    request_fixture f;
    f.folder.write("pkg/pc_data", std::string(1, '\0') + std::string(32, 'x'));
    auto client = f.make_client();
    ASSERT_TRUE(client->do_get_dir_from_server());
    const std::string request = f.server.requests().at(0);
    EXPECT_EQ(query_value(request, "rf"), "1");
    EXPECT_EQ(query_value(request, "i"), std::nullopt);
    // The cache is replaced by the served directory.
    EXPECT_EQ(test::read_encrypted_json(f.data_path(), f.key).at("installId"), "inst-1");
}

TEST(DirectoryRequest, ADictionaryThatCannotBeWrittenStillLetsTheCacheBeWritten) {
    request_fixture f;
    auto client = f.make_client();
    f.folder.make_folder("pkg/pc-dict-English-system.new");  // the system dictionary cannot be written
    ASSERT_TRUE(client->do_get_dir_from_server());
    EXPECT_EQ(f.server.requests().back().substr(f.server.requests().back().size() - 6), "&ack=1");
    EXPECT_FALSE(is_regular_file(client->dictionary_path("English", "system")));
    EXPECT_EQ(io::read_file(client->dictionary_path("English", "user")), "; V 2");

    dictionary_entry entry{1, "a-!-b"};
    EXPECT_TRUE(update_dictionary(*client, "Other", "user", entry));
    EXPECT_EQ(io::read_file(client->dictionary_path("Other", "user")), "a\nb");
    EXPECT_FALSE(update_dictionary(*client, "../Other", "user", entry));
}

TEST(DirectoryRequest, RequestsOfTwoProcessesRunOneAtATime) {
    request_fixture f;
    auto client = f.make_client();
    // Another process holds the server lock: the request waits for it and
    // sends nothing until it is free.
    test::lock_holder_process holder(f.data_path() + "2.lock", [&] { return f.server.requests().empty(); });
    ASSERT_TRUE(holder.held());
    std::thread request([&] { client->do_get_dir_from_server(); });
    const bool nothing_sent_while_held = holder.release();
    request.join();
    EXPECT_TRUE(nothing_sent_while_held);
    EXPECT_EQ(f.server.requests().size(), 2u);
}

TEST(DirectoryRequest, TwoProcessesRequestingAtOnceTakeTurnsAndTheSecondSeesTheFirstsCache) {
    request_fixture f;
    auto client = f.make_client();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        bool ok = false;
        try {
            auto theirs = std::make_shared<package_client>(f.folder.path(), "pkg", "pc", "app", "2.14.1");
            theirs->get_data_server_address().set_from_string(f.server.url("/app_server"));
            ok = theirs->do_get_dir_from_server().has_value();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    EXPECT_TRUE(client->do_get_dir_from_server());
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Each request is acknowledged before the other one starts, and the later
    // one reports the install id of the cache the earlier one wrote.
    const auto requests = f.server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1], requests[0] + "&ack=1");
    EXPECT_EQ(requests[3], requests[2] + "&ack=1");
    EXPECT_EQ(query_value(requests[0], "i"), std::nullopt);
    EXPECT_EQ(query_value(requests[2], "i"), "inst-1");
}

TEST(PackageClientFactory, EnginesNamingAClientGetItAndTheirLanguagesSeeItsDictionaries) {
    request_fixture f;
    Orvanel::test::data_folder_writer(f.installation.data.path())
        .add_language("en", Orvanel::test::built_in_language("English"));
    install_package_client_factory();
    engine_params params = f.installation.params();
    params.package_root = f.folder.path();
    params.package_subdir = "pkg";
    params.package_name = "fac";
    params.package_app_id = "app";
    auto built = std::make_shared<engine>(params);
    auto client = std::dynamic_pointer_cast<package_client>(built->get_package_client());
    ASSERT_TRUE(client);
    EXPECT_EQ(client, get_package_client(f.folder.path(), "pkg", "fac", "other", "0"));
    EXPECT_EQ(client->get_engine_version(), engine::engine_version);
    engine_holder::instance().replace(built);

    auto& english = *built->get_language_list().find("English")->second;
    EXPECT_FALSE(english.is_stale());  // no directory yet
    client->get_data_server_address().set_from_string(f.server.url("/app_server"));
    ASSERT_TRUE(client->do_get_dir_from_server());
    EXPECT_TRUE(english.is_stale());  // a system dictionary was published
    EXPECT_FALSE(english.is_stale());  // and it is the same one
}

}  // namespace
}  // namespace Orvanel::pkg
