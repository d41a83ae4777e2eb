// The page's package commands end to end inside the process: a fake window plays
// the page, the local data server serves the demo directory and archives, and
// the tasks install into temporary folders and rebuild a real engine.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/app_config.hpp"
#include "app/app_folders.hpp"
#include "app/app_settings.hpp"
#include "app/installed_packages.hpp"
#include "app/async_task.hpp"
#include "app_fixture.hpp"
#include "platform/folders.hpp"
#include "support/data_server.hpp"
#include "support/demo_packages.hpp"
#include "support/env_guard.hpp"
#include "support/resource_folders.hpp"
#include "support/zip_writer.hpp"

namespace Orvanel::app::test {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using Orvanel::test::env_guard;
using Orvanel::test::read_text;
using lines = std::vector<std::string>;

// The upper bound for every wait on the window and on background tasks, so a hang fails the test
// instead of blocking it.
constexpr std::chrono::seconds wait_limit{60};

// A fixture that wires the page bridge to a local data server. The server holds the demo directory
// and archives, XDG variables point into the fixture folder, and the shared equaliser store, voice
// tester and cached config are reset for each test.
class package_flow : public app_fixture {
protected:
    void SetUp() override {
        app_fixture::SetUp();
        // Writes the demo packages and directory through the server's put with its base address,
        // so the directory's archive addresses reach this server; the directory is kept for
        // building install entries.
        directory_ = Orvanel::test::write_demo_packages(Orvanel::test::standard_demo(), server_.url(""),
                                                        [this](const std::string& n, const std::string& c) { server_.put(n, c); });
        // Lays out folders under the XDG paths; the env_guard members that set them are
        // constructed before SetUp runs.
        lay_out_folders(folders_);
        ASSERT_TRUE(open_app_log(log_path()));  // keep the fixture's log
        // eqs_store and voice_test are not fixture members; they are replaced here and reset in
        // TearDown, so tests do not share them.
        eqs_store = std::make_unique<equaliser_store>(var_folder, tmp_folder, [](const std::string& l) { log_line(l); });
        voice_test = std::make_unique<voice_tester>(voice_tester::services{
            nullptr, [](const std::string&) { return std::optional<std::string>("Anna"); }, reply_to_page, {}});
        {
            std::lock_guard lock(config_mutex);
            // Clears the cached config under its mutex, so each test starts without one; the
            // first-start test checks that it gets filled in.
            config_image = nullptr;
        }
        // Registers the page-callable functions on the fake window; bar, wGetEqs and wSetEqs are
        // reached through it below.
        bind_page_functions(*view_);
    }

    void TearDown() override {
        // Waits for background tasks first, so none still uses the equaliser store or the voice
        // tester while they are destroyed.
        EXPECT_TRUE(background_tasks().wait_until_idle(wait_limit));
        voice_test.reset();
        eqs_store.reset();
        app_fixture::TearDown();
    }

    void bar(const std::string& command, const json::object& args) {
        // Sends one command the way the page does: a JSON array holding one {command, args}
        // object, with a fresh call id each time.
        const std::string request = json::serialize(json::array{json::object{{"command", command}, {"args", args}}});
        ASSERT_TRUE(view_->call("bar", std::to_string(++calls_), request));
    }

    // The window.foo messages the page received, in order.
    std::vector<json::object> messages() const {
        std::vector<json::object> result;
        for (const auto& script : view_->scripts()) {
            // Each message is a script of the form window.foo(<json>); the JSON between the prefix
            // and the trailing ");" is parsed, and other scripts are skipped.
            const std::string prefix = "window.foo(", suffix = ");";
            if (script.rfind(prefix, 0) != 0) continue;
            result.push_back(json::parse(script.substr(prefix.size(), script.size() - prefix.size() - suffix.size())).as_object());
        }
        return result;
    }

    // "ask_server" or the id of a "message", for each message.
    std::vector<std::string> message_kinds() const {
        std::vector<std::string> kinds;
        for (const auto& m : messages())
            kinds.push_back(m.at("command") == "message" ? std::string(m.at("args").at("id").as_string())
                                                         : std::string(m.at("command").as_string()));
        return kinds;
    }

    // Runs the window until the page received `count` messages, then waits for
    // the task to end.
    void wait_for_messages(std::size_t count) {
        ASSERT_TRUE(view_->run_until([&] { return messages().size() >= count; }, wait_limit))
            << "messages: " << messages().size();
        // Waits for the background task to finish, so its last filesystem changes are done before
        // the test reads them.
        ASSERT_TRUE(background_tasks().wait_until_idle(wait_limit));
        // Runs scripts still queued on the window, so that messages() sees anything the task
        // posted at its end.
        view_->run_pending();
    }

    std::string installed_ids(const json::object& ask_server, const char* list) const {
        std::string ids;
        // Ids joined with a trailing space after each, for example "anna boris " for two voices;
        // an empty list gives "".
        for (const auto& e : ask_server.at("args").at(list).as_array()) ids += std::string(e.at("id").as_string()) + " ";
        return ids;
    }

    // Builds the entry the page would send. For a language, this is the entry without its voices,
    // with id russian; for a voice, its name lower-cased becomes the id, so Anna becomes anna.
    json::object entry_of(const std::string& language_code, const std::string& voice_name = "") const {
        for (const auto& l : directory_.at("languages").as_array()) {
            if (l.at("lang2code") != language_code.c_str()) continue;
            if (voice_name.empty()) {
                json::object copy = l.as_object();
                copy.erase("voices");
                copy["id"] = "russian";
                return copy;
            }
            for (const auto& v : l.at("voices").as_array())
                if (v.at("name") == voice_name.c_str()) {
                    json::object copy = v.as_object();
                    std::string id = voice_name;
                    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    copy["id"] = id;
                    return copy;
                }
        }
        // Fails the test but returns an empty object, so the caller can go on.
        ADD_FAILURE() << "no such entry";
        return {};
    }

    std::string log_text() const { return read_text(log_path()); }

    Orvanel::test::data_server server_;
    json::object directory_;
    // These variables point the app's common data and user config folders inside the fixture
    // folder, before SetUp lays them out.
    env_guard common_{"XDG_DATA_HOME", folder_ / "common"};
    env_guard user_{"XDG_CONFIG_HOME", folder_ / "user"};
    // Points data_server_address_variable at the server's /app_server path.
    env_guard server_address_{data_server_address_variable, server_.url("/app_server")};
    // ORVANEL_DATA_PATH is given no value for this fixture.
    env_guard no_data_path_{"ORVANEL_DATA_PATH", std::nullopt};
    platform::xdg_folders folders_;
    int calls_ = 0;
};

TEST_F(package_flow, first_start_installs_the_preferred_voice_and_reports) {
    // wvlangs is an Accept-Language-style list, with ru-BY preferred and en weighted 0.5.
    bar("ready", {{"wvlangs", "ru-BY,en;q=0.5"}});
    wait_for_messages(2);
    EXPECT_EQ(message_kinds(), (std::vector<std::string>{"initial_setup", "ask_server"}));
    const auto report = messages().back();
    EXPECT_EQ(installed_ids(report, "il"), "russian ");
    EXPECT_EQ(installed_ids(report, "iv"), "boris ");  // BY has no default: the language's "*" voice
    EXPECT_EQ(report.at("args").at("nvda"),
              json::parse(R"({"addon_version":"1.0.0","nvda_installed":false,"addon_installed":false})"));
    EXPECT_TRUE(fs::exists(voices_folder + "/boris/voice.info"));
    // The first start also downloads the add-on file named after its version.
    EXPECT_TRUE(fs::exists(addon_folder + "/download/1.0.0.nvda-addon"));
    // The archive addresses carry the data server's password; the log never does.
    EXPECT_NE(log_text().find("Installing package "), std::string::npos);
    // The log mentions the install, but the data server's password appears nowhere in it.
    EXPECT_EQ(log_text().find(server_.settings().password), std::string::npos);
    {
        std::lock_guard lock(config_mutex);
        // The first start also loads the engine config, which now lists voices.
        ASSERT_TRUE(config_image.is_object());
        EXPECT_TRUE(config_image.as_object().contains("voices")) << json::serialize(config_image);
    }

    // A second start finds the voice installed and everything up to date.
    bar("ready", {});
    // Only one more message arrives, an ask_server, with no second initial_setup because a voice
    // is installed.
    wait_for_messages(3);
    EXPECT_EQ(message_kinds().back(), "ask_server");
    EXPECT_NE(log_text().find("There are voices installed already"), std::string::npos);
}

TEST_F(package_flow, config_round_trip_through_the_engine) {
    bar("ready", {{"wvlangs", "ru-RU"}});
    wait_for_messages(2);
    // get_config is answered through a reply, not through a window.foo message.
    bar("get_config", {{"target", "x"}});
    ASSERT_EQ(view_->replies().size(), 1u);
    const auto reply = json::parse(view_->replies()[0].result).as_object();
    EXPECT_EQ(reply.at("target"), "x");
    // Languages are keyed by their three-letter code, there are two voices, and the language
    // object does not repeat its voices.
    EXPECT_TRUE(reply.at("languages").as_object().contains("rus"));
    EXPECT_EQ(reply.at("voices").as_object().size(), 2u);
    EXPECT_FALSE(reply.at("languages").at("rus").as_object().contains("voices"));

    // set_config without a target writes the top-level config at once; the file is read right
    // after, without any wait.
    bar("set_config", {{"config", {{"default_rate", 77}}}});
    const auto saved = json::parse(read_text(config_file));
    EXPECT_EQ(saved.at("default_rate"), 77);
    // A target naming an unknown voice fails and is logged, and the saved file stays as it was.
    bar("set_config", {{"target", {{"type", "voice"}, {"id", "nobody"}}}, {"config", {{"default_rate", 5}}}});
    EXPECT_NE(log_text().find("Error saving config: value is not an object"), std::string::npos);
    EXPECT_EQ(json::parse(read_text(config_file)), saved);
}

TEST_F(package_flow, install_and_uninstall_with_their_reports) {
    // A context value of 42 must come back in the ask_server report.
    bar("install", {{"language", entry_of("ru")}, {"voice", entry_of("ru", "Anna")}, {"context", 42}});
    wait_for_messages(2);
    EXPECT_EQ(message_kinds(), (std::vector<std::string>{"installing", "ask_server"}));
    EXPECT_EQ(installed_ids(messages().back(), "iv"), "anna ");
    EXPECT_EQ(messages().back().at("args").at("context"), 42);

    // Installs Boris with the same language; the language is up to date and skipped, while Boris
    // is added.
    bar("install", {{"language", entry_of("ru")}, {"voice", entry_of("ru", "Boris")}});
    wait_for_messages(4);
    EXPECT_EQ(installed_ids(messages().back(), "iv"), "anna boris ");
    EXPECT_NE(log_text().find("Up-to-date already"), std::string::npos);  // the language

    bar("uninstall", {{"voice", "anna"}});
    wait_for_messages(6);
    // Index 4 is the fifth message: uninstall sends uninstalling and then ask_server.
    EXPECT_EQ(message_kinds()[4], "uninstalling");
    EXPECT_EQ(installed_ids(messages().back(), "iv"), "boris ");
    EXPECT_EQ(installed_ids(messages().back(), "il"), "russian ");

    // Removing the last Russian voice removes the language too, and the log names it.
    bar("uninstall", {{"voice", "boris"}});
    wait_for_messages(8);
    EXPECT_EQ(installed_ids(messages().back(), "il"), "");
    EXPECT_NE(log_text().find("language no longer needed: russian"), std::string::npos);

    // A third uninstall of boris finds nothing installed and reports uninstall_error.
    bar("uninstall", {{"voice", "boris"}});
    wait_for_messages(10);
    EXPECT_EQ(message_kinds().back(), "uninstall_error");
}

TEST_F(package_flow, failed_installs_keep_the_installed_package) {
    bar("install", {{"language", entry_of("ru")}, {"voice", entry_of("ru", "Anna")}});
    wait_for_messages(2);
    const std::string installed = read_text(voices_folder + "/anna/voice.info");

    struct row {
        std::string name;
        std::function<json::object()> voice;
        std::string error;
    };
    // Raises the version to 9.0, so the entry counts as newer than the installed Anna and the
    // install really downloads.
    auto newer = [this](json::object v) {
        v["version"] = json::object{{"major", 9}, {"minor", 0}};
        return v;
    };
    server_.put("broken.zip", "not a zip archive");
    // An archive whose only entry climbs two levels up, to show that nothing escapes tmp.
    server_.put("climbing.zip", Orvanel::test::zip_bytes({{"../../outside.txt", "x"}}));
    const row rows[] = {
        {"wrong checksum",
         [&] {
             auto v = newer(entry_of("ru", "Anna"));
             // A checksum of other bytes: the download succeeds, but verification fails.
             v["dataMd5"] = Orvanel::test::md5_base64("other bytes");
             return v;
         },
         "Checksum verification failed"},
        {"corrupt archive",
         [&] {
             auto v = newer(entry_of("ru", "Anna"));
             v["dataUrl"] = server_.url("/broken.zip");
             // The checksum matches the served bytes, so the failure comes from opening the
             // archive.
             v["dataMd5"] = Orvanel::test::md5_base64("not a zip archive");
             return v;
         },
         "Failed to open the zip file"},
        {"climbing archive",
         [&] {
             auto v = newer(entry_of("ru", "Anna"));
             v["dataUrl"] = server_.url("/climbing.zip");
             v["dataMd5"] = Orvanel::test::md5_base64(Orvanel::test::zip_bytes({{"../../outside.txt", "x"}}));
             return v;
         },
         "Unsafe entry in the zip file: ../../outside.txt"},
        {"server error",
         [&] {
             auto v = newer(entry_of("ru", "Anna"));
             // The checksum is left as it was; the server answers 500, so the failure is the HTTP
             // status.
             v["dataUrl"] = server_.url("/status/500");
             return v;
         },
         "500"},
    };
    // Two messages so far from the first install; each failed install adds installing and then the
    // error.
    std::size_t expected = 2;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        bar("install", {{"language", entry_of("ru")}, {"voice", r.voice()}});
        expected += 2;
        wait_for_messages(expected);
        const auto last = messages().back();
        EXPECT_EQ(last.at("args").at("id"), "install_error");
        // install_error carries ok and the ask_server report inside response, and that report
        // still lists only anna.
        EXPECT_EQ(last.at("args").at("ok"), "ok");
        EXPECT_EQ(last.at("args").at("response").at("command"), "ask_server");
        EXPECT_EQ(last.at("args").at("response").at("function"), "foo");
        EXPECT_EQ(installed_ids(last.at("args").at("response").as_object(), "iv"), "anna ");
        // The installed Anna is still byte for byte the one from the first install.
        EXPECT_EQ(read_text(voices_folder + "/anna/voice.info"), installed);
        EXPECT_NE(log_text().find("Error executing install task: "), std::string::npos);
        EXPECT_NE(log_text().find(r.error), std::string::npos);
    }
    // The climbing entry reached neither the fixture folder nor tmp's parent.
    EXPECT_FALSE(fs::exists(folder_ / "outside.txt"));
    EXPECT_FALSE(fs::exists(fs::path(tmp_folder).parent_path() / "outside.txt"));
}

// "get_config" hands the page the directory's entries without the data server's
// user name and password; an install of those entries gets them back from the
// directory, for exactly the addresses the directory gave.
TEST_F(package_flow, the_page_never_sees_the_password_and_installs_what_it_was_given) {
    Orvanel::test::voice_folder carl;  // a voice installed already: "ready" installs nothing
    carl.name = "Carl";
    carl.language = "Nowhere";
    Orvanel::test::write_voice_folder(voices_folder + "/carl", carl);
    // ready installs nothing because a voice exists, so only ask_server arrives.
    bar("ready", {});
    wait_for_messages(1);
    bar("get_config", {});
    ASSERT_EQ(view_->replies().size(), 1u);
    const std::string& password = server_.settings().password;
    EXPECT_EQ(view_->replies()[0].result.find(password), std::string::npos);
    const auto reply = json::parse(view_->replies()[0].result).as_object();
    const json::object& language = reply.at("languages").at("rus").as_object();
    const json::object& voice = reply.at("voices").at("anna").as_object();
    // Maps a reply address back to the server's address without credentials, using url with false,
    // to compare with the directory's path.
    const auto plain = [this](const json::object& entry) {
        const std::string address(entry.at("dataUrl").as_string());
        return server_.url(address.substr(server_.url("").size()), false);
    };
    EXPECT_EQ(std::string(language.at("dataUrl").as_string()), plain(entry_of("ru")));
    EXPECT_EQ(std::string(voice.at("dataUrl").as_string()), plain(entry_of("ru", "Anna")));
    EXPECT_EQ(voice.at("name"), "Anna");

    // Installs the entries exactly as get_config gave them, so the download works only if the app
    // puts the credentials back.
    bar("install", {{"language", language}, {"voice", voice}});
    wait_for_messages(3);
    // The three messages are the earlier ask_server and then installing and ask_server; carl stays
    // listed beside anna.
    EXPECT_EQ(message_kinds(), (std::vector<std::string>{"ask_server", "installing", "ask_server"}));
    EXPECT_EQ(installed_ids(messages().back(), "il"), "russian ");
    EXPECT_EQ(installed_ids(messages().back(), "iv"), "anna carl ");

    // An address the directory does not give gets no credentials.
    json::object elsewhere = voice;
    elsewhere["version"] = json::object{{"major", 9}, {"minor", 0}};
    // An address the directory never listed; no credentials are added, so the server refuses it
    // with 401.
    elsewhere["dataUrl"] = server_.url("/elsewhere.zip", false);
    server_.put("elsewhere.zip", "x");
    bar("install", {{"language", language}, {"voice", elsewhere}});
    wait_for_messages(5);
    EXPECT_EQ(message_kinds().back(), "install_error");
    EXPECT_NE(log_text().find("401"), std::string::npos);

    // Calls are logged, and the checks below show that the password is missing from the log and
    // from every script.
    EXPECT_NE(log_text().find("Called bar with: "), std::string::npos);
    EXPECT_EQ(log_text().find(password), std::string::npos);
    for (const auto& script : view_->scripts()) EXPECT_EQ(script.find(password), std::string::npos);
}

// Against the data server with its password, through the page bridge: however
// a request spells a credentialed archive address ("bar", "wGetEqs" and
// "wSetEqs" alike), or the password alone, the log shows "***" in its place and
// keeps the rest of the request as the page wrote it.
TEST_F(package_flow, the_log_hides_the_password_in_every_spelling_of_a_request) {
    const std::string& password = server_.settings().password;
    // The escaped spelling below replaces only the first letter, so the password must start with
    // 't'.
    ASSERT_EQ(password.front(), 't');
    const std::string escaped_password = "\\u0074" + password.substr(1);
    const std::string host = "127.0.0.1:" + std::to_string(server_.port());
    json::object voice = entry_of("ru", "Anna");
    // The archive path after the server base, reused under every spelling of the address.
    const std::string archive = std::string(voice.at("dataUrl").as_string()).substr(server_.url("").size());
    voice["version"] = json::object{{"major", 9}, {"minor", 0}};  // newer than installed: each install downloads
    // @address@ is a marker, replaced in the serialised text by each row's address.
    voice["dataUrl"] = "@address@";
    // Replaces every occurrence of mark; the search resumes after the inserted value, so a value
    // that contains the mark is not replaced again.
    const auto with = [](std::string text, const std::string& mark, const std::string& value) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
        return text;
    };

    // {pw} stands for the password as the row spells it, {host} for the server.
    struct row {
        std::string address;
        std::string password;
        bool installs;  // the address reaches the server with the password
    };
    const row rows[] = {
        {R"(http:\u002f\u002forvapp:{pw}@{host})" + archive, password, true},
        {R"(http://orvapp:{pw}\u0040{host})" + archive, password, true},
        {R"(http:/\/orvapp:{pw}@{host})" + archive, password, true},
        {R"(http:\/\/orvapp:{pw}@{host})" + with(archive, "/", "\\/"), escaped_password, true},
        {"x://http://orvapp:{pw}@{host}" + archive, password, false},
    };
    lines expected;
    std::size_t messages_seen = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.address);
        // written is what the page sends; logged is the same text with *** in place of the
        // password, kept in the row's own spelling.
        const std::string written = with(with(r.address, "{host}", host), "{pw}", r.password);
        const std::string logged = with(with(r.address, "{host}", host), "{pw}", "***");
        // The language's address, as the directory gives it, carries the password as well.
        const std::string install = R"([{"command":"install","args":{"language":@language@,"voice":)" +
                                    json::serialize(voice) + "}}]";
        const std::string language = json::serialize(entry_of("ru"));
        // The raw request text is sent, not built through JSON, so the escapes reach the app
        // exactly as written.
        ASSERT_TRUE(view_->call("bar", "i", with(with(install, "@address@", written), "@language@", language)));
        // In the expected log line, the language's address from the directory has its plain
        // password replaced as well.
        expected.push_back("Called bar with: " + with(with(install, "@address@", logged), "@language@",
                                                      with(language, password, "***")));
        // Each install adds two messages: installing and then the outcome.
        messages_seen += 2;
        wait_for_messages(messages_seen);
        EXPECT_EQ(message_kinds().back(), r.installs ? "ask_server" : "install_error");

        // The address is passed as a voice id to wGetEqs and as a note to wSetEqs; both are logged
        // with the same hiding.
        ASSERT_TRUE(view_->call("wGetEqs", "g", R"([")" + written + R"("])"));
        expected.push_back(R"(Called wGetEqs with: [")" + logged + R"("])");
        ASSERT_TRUE(view_->call("wSetEqs", "s", R"(["anna",{"options":{},"order":[],"note":")" + written + R"("}])"));
        expected.push_back(R"(Called wSetEqs with: ["anna",{"options":{},"order":[],"note":")" + logged + R"("}])");
    }
    // The password alone, in no address.
    for (const std::string& spelled : {password, escaped_password}) {
        // A note holding only the password, plain or escaped, is logged with *** as its text.
        ASSERT_TRUE(view_->call("bar", "n", R"([{"command":"note","args":{"text":")" + spelled + R"("}}])"));
        expected.push_back(R"(Called bar with: [{"command":"note","args":{"text":"***"}}])");
    }

    // Collects only log lines that start with "Called ", in order, to compare them with the
    // expected lines.
    std::vector<std::string> called;
    for (const auto& line : log_lines())
        if (line.rfind("Called ", 0) == 0) called.push_back(line);
    EXPECT_EQ(called, expected);
    EXPECT_EQ(log_text().find(password), std::string::npos);
    EXPECT_EQ(log_text().find(escaped_password), std::string::npos);
    // No part of the password past its first letter appears either, so the partly escaped
    // spellings were hidden as well.
    EXPECT_EQ(log_text().find(password.substr(1)), std::string::npos);
}

// Package ids and add-on versions made of dots only are refused before any
// folder is touched or any archive fetched.
TEST_F(package_flow, names_made_of_dots_only_are_refused) {
    const auto with_id = [](json::object entry, const char* id) {
        entry["id"] = id;
        return entry;
    };
    // Counts requests for archives, those for .zip or .nvda-addon files, and ignores directory
    // requests.
    const auto archive_requests = [this] {
        std::size_t n = 0;
        for (const auto& r : server_.requests())
            n += r.find(".zip") != std::string::npos || r.find(".nvda-addon") != std::string::npos;
        return n;
    };
    // A language id of three dots is refused before the language archive is fetched, so no archive
    // request is made.
    bar("install", {{"language", with_id(entry_of("ru"), "...")}, {"voice", entry_of("ru", "Anna")}});
    wait_for_messages(2);
    EXPECT_EQ(message_kinds().back(), "install_error");
    EXPECT_NE(log_text().find("Error executing install task: Invalid package id: \"...\""), std::string::npos);
    EXPECT_EQ(archive_requests(), 0u);
    EXPECT_FALSE(fs::exists(languages_folder + "/..."));

    // The language is valid, so it is installed first and fetches one archive; the voice id is
    // then refused.
    bar("install", {{"language", entry_of("ru")}, {"voice", with_id(entry_of("ru", "Anna"), "....")}});
    wait_for_messages(4);
    EXPECT_EQ(message_kinds().back(), "install_error");
    EXPECT_NE(log_text().find("Error executing install task: Invalid package id: \"....\""), std::string::npos);
    EXPECT_EQ(archive_requests(), 1u);  // the language's
    EXPECT_FALSE(fs::exists(voices_folder + "/...."));

    // Uninstalling by a dot-only id is refused, and the installed language is left in place.
    bar("uninstall", {{"voice", "..."}});
    wait_for_messages(6);
    EXPECT_EQ(message_kinds().back(), "uninstall_error");
    EXPECT_NE(log_text().find("Error executing uninstall task: Invalid package id: \"...\""), std::string::npos);
    EXPECT_TRUE(fs::exists(languages_folder + "/russian/language.info"));

    auto directory = directory_;
    // Serves a directory whose add-on version is dots only; ready must report it and skip the
    // add-on download.
    directory["nvda"].as_object()["version"] = "...";
    server_.put("app_server.json", json::serialize(directory));
    const std::size_t before = archive_requests();
    bar("ready", {});
    wait_for_messages(7);
    EXPECT_EQ(message_kinds().back(), "ask_server");
    EXPECT_NE(log_text().find("Error: Invalid add-on version: \"...\""), std::string::npos);
    EXPECT_EQ(archive_requests(), before);
    EXPECT_FALSE(fs::exists(addon_folder + "/download/....nvda-addon"));
}

TEST_F(package_flow, two_installs_at_once_both_end_intact) {
    // Two installs are sent without waiting in between, so their messages may interleave and the
    // kinds are compared sorted.
    bar("install", {{"language", entry_of("ru")}, {"voice", entry_of("ru", "Anna")}});
    bar("install", {{"language", entry_of("ru")}, {"voice", entry_of("ru", "Boris")}});
    wait_for_messages(4);
    auto kinds = message_kinds();
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"ask_server", "ask_server", "installing", "installing"}));
    EXPECT_EQ(installed_ids(messages().back(), "iv"), "anna boris ");
    // Both voices end up with their data files, so neither install overwrote the other.
    for (const char* voice : {"anna", "boris"})
        EXPECT_TRUE(fs::exists(voices_folder + "/" + voice + "/voice.data")) << voice;
}

TEST_F(package_flow, ready_installs_updates_of_installed_packages) {
    bar("ready", {{"wvlangs", "ru-RU"}});
    wait_for_messages(2);
    auto setup = Orvanel::test::standard_demo();
    // Raising Anna's revision in the served demo makes the installed Anna out of date.
    setup.languages[0].voices[0].revision = 4;  // Anna
    // Rewrites the served directory and archives under the same names.
    Orvanel::test::write_demo_packages(setup, server_.url(""),
                                       [this](const std::string& n, const std::string& c) { server_.put(n, c); });
    bar("ready", {});
    wait_for_messages(4);
    EXPECT_EQ(message_kinds(), (std::vector<std::string>{"initial_setup", "ask_server", "installing_updates", "ask_server"}));
    // The installed info now shows revision 4.
    EXPECT_EQ(read_package_info(voices_folder + "/anna", "voice").revision, 4);
    EXPECT_NE(log_text().find("Need to update to "), std::string::npos);
}

TEST_F(package_flow, a_directory_without_the_add_on_installs_nothing) {
    auto directory = directory_;
    // Without an nvda entry, ready logs out of range and installs no voice, and the voices folder
    // is never created.
    directory.erase("nvda");
    server_.put("app_server.json", json::serialize(directory));
    bar("ready", {{"wvlangs", "ru"}});
    wait_for_messages(1);
    EXPECT_EQ(message_kinds(), std::vector<std::string>{"ask_server"});
    EXPECT_NE(log_text().find("Error: out of range"), std::string::npos);
    EXPECT_FALSE(fs::exists(voices_folder));
}

TEST_F(package_flow, set_config_reaches_a_voice_known_by_another_package_id) {
    bar("ready", {{"wvlangs", "ru-RU"}});
    wait_for_messages(2);
    // Its package id comes from "android_id"; the engine files it under its name.
    Orvanel::test::voice_folder carl;
    carl.name = "Carl";
    carl.language = "Russian";
    carl.extra_info = "android_id=carl-x\n";
    Orvanel::test::write_voice_folder(voices_folder + "/carl-x", carl);
    // Reloads the config, so the engine knows the new voice before set_config targets it.
    load_app_config();
    // The target uses the package id from android_id, while the config is saved under the voice's
    // name, carl, not carl-x.
    bar("set_config", {{"target", {{"type", "voice"}, {"id", "carl-x"}}}, {"config", {{"default_rate", 61}}}});
    const auto saved = json::parse(read_text(config_file));
    EXPECT_EQ(saved.at("voices").at("carl").at("default_rate"), 61) << json::serialize(saved);
    EXPECT_FALSE(saved.at("voices").as_object().contains("carl-x"));
}

TEST_F(package_flow, data_server_down_reports_the_inventory) {
    // Port 1 on the local host does not answer, so the directory fetch fails and ready still
    // reports the inventory.
    env_guard down(data_server_address_variable, "http://127.0.0.1:1/app_server");
    bar("ready", {});
    wait_for_messages(1);
    EXPECT_EQ(message_kinds(), std::vector<std::string>{"ask_server"});
    EXPECT_NE(log_text().find("Error: "), std::string::npos);
    // With no voices installed, loading the config finds no language resources and logs that.
    EXPECT_NE(log_text().find("Error loading config: No language resources are available"), std::string::npos);
}

TEST_F(package_flow, voice_test_and_equalisers_through_the_page) {
    bar("test_voice", {{"voice", "anna"}, {"message", "Hello"}});  // no speech here: answered at once
    ASSERT_EQ(view_->replies().size(), 1u);
    EXPECT_EQ(view_->replies()[0].result, "true");

    // Equalisers saved for anna are read back unchanged, and the store writes them under
    // var_folder/voices/anna/eqs.
    ASSERT_TRUE(view_->call("wSetEqs", "e1", R"(["anna",{"options":{},"order":[]}])"));
    ASSERT_TRUE(view_->call("wGetEqs", "e2", R"(["anna"])"));
    ASSERT_EQ(view_->replies().size(), 2u);
    EXPECT_EQ(view_->replies()[1].result, R"({"options":{},"order":[]})");
    EXPECT_TRUE(fs::exists(var_folder + "/voices/anna/eqs"));
}

TEST_F(package_flow, the_add_on_is_handed_over_only_while_it_matches) {
    bar("install_nvda_addon", {});  // before any check: nothing
    EXPECT_TRUE(shell_.opened_files().empty());
    bar("ready", {{"wvlangs", "ru"}});
    wait_for_messages(2);
    // After ready downloaded the add-on, the file is handed to the shell to open.
    bar("install_nvda_addon", {});
    ASSERT_EQ(shell_.opened_files().size(), 1u);
    EXPECT_EQ(shell_.opened_files()[0], addon_folder + "/download/1.0.0.nvda-addon");

    { std::ofstream(addon_folder + "/download/1.0.0.nvda-addon") << "tampered"; }
    // The changed file fails its checksum check, so the shell is not asked again and the error is
    // logged.
    bar("install_nvda_addon", {});
    EXPECT_EQ(shell_.opened_files().size(), 1u);
    EXPECT_NE(log_text().find("Error: The add-on file does not match its checksum"), std::string::npos);

    bar("ready", {});  // the next check downloads it again
    wait_for_messages(3);
    // The next ready replaced the tampered file with the served add-on content.
    EXPECT_EQ(read_text(addon_folder + "/download/1.0.0.nvda-addon"), "demo screen-reader add-on");
}

}  // namespace
}  // namespace Orvanel::app::test
