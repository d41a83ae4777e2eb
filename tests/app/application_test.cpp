#include "app/application.hpp"

#include "app/app_folders.hpp"
#include "app/app_settings.hpp"
#include "app_fixture.hpp"
#include "support/env_guard.hpp"
#include "support/platform/fake_folders.hpp"
#include "support/platform/fake_shell.hpp"

#include <filesystem>
#include <thread>

namespace Orvanel::app::test {
namespace {

namespace fs = std::filesystem;
using lines = std::vector<std::string>;

// What the fake window saw, taken on its loop before the program lets it go.
struct window_seen {
    std::string title;
    int width = 0, height = 0;
    platform::size_hint hint = platform::size_hint::fixed;
    std::vector<std::string> bound, addresses, scripts;
};

class start_up : public ::testing::Test {
protected:
    std::string common() const { return folder_ / "common"; }
    std::string user() const { return folder_ / "user"; }
    std::string app_dir() const { return common() + "/orvanelsoft/Orvanel-Kestra/app"; }
    std::string log_path() const { return app_dir() + "/tmp/app.log"; }
    lines log_lines() const {
        lines result;
        std::istringstream in(Orvanel::test::read_text(log_path()));
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    // Runs the program with a fake window in which the page makes the given bar
    // calls; then the window closes.
    int run(const platform::folders& folders, const std::vector<std::string>& calls, window_seen& seen) {
        platform::fake_shell shell;
        app_platform platform{folders, shell, [&] {
            auto view = std::make_unique<platform::fake_web_view>();
            platform::fake_web_view* v = view.get();
            for (std::size_t i = 0; i < calls.size(); ++i)
                v->dispatch([v, &calls, i] { v->call("bar", std::to_string(i), calls[i]); });
            v->dispatch([v, &seen] {
                seen = {v->title(), v->width(), v->height(), v->hint(), v->bound_names(), v->addresses(), {}};
                v->terminate();
            });
            return view;
        }};
        return run_application(platform);
    }

    Orvanel::test::temp_folder folder_;
    Orvanel::test::env_guard address_{web_app_address_variable, "http://127.0.0.1:1/wa/"};
};

TEST_F(start_up, opens_the_window_on_the_web_application_and_closes_with_0) {
    platform::fake_folders folders(common(), user());
    // Folders that exist are kept with what they hold; the old log goes.
    folder_.write("common/orvanelsoft/Orvanel-Kestra/app/var/keep", "kept");
    folder_.write("common/orvanelsoft/Orvanel-Kestra/app/tmp/app.log", "an earlier run\n");
    window_seen seen;
    EXPECT_EQ(run(folders, {R"([{"command":"Ready","args":{}}])"}, seen), 0);
    EXPECT_EQ(seen.title, "Orvanel Kestra");
    EXPECT_EQ(seen.width, 960);
    EXPECT_EQ(seen.height, 640);
    EXPECT_EQ(seen.hint, platform::size_hint::none);
    EXPECT_EQ(seen.bound, (std::vector<std::string>{"bar", "wGetEqs", "wSetEqs"}));
    EXPECT_EQ(seen.addresses, std::vector<std::string>{"http://127.0.0.1:1/wa/2.14.13-win"});
    EXPECT_EQ(log_lines(), lines{R"(Called bar with: [{"command":"Ready","args":{}}])"});
    EXPECT_EQ(Orvanel::test::read_text(app_dir() + "/var/keep"), "kept");
    for (const std::string& folder : {app_dir() + "/var", app_dir() + "/tmp",
                                      user() + "/OrvanelSoft/Orvanel-Kestra/app/nvda-addon"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_FALSE(fs::exists(app_dir() + "/Orvanel"));
    EXPECT_EQ(data_folder, app_dir() + "/Orvanel/data");
    EXPECT_EQ(languages_folder, app_dir() + "/Orvanel/data/languages");
    EXPECT_EQ(voices_folder, app_dir() + "/Orvanel/data/voices");
    EXPECT_EQ(config_file, user() + "/OrvanelSoft/Orvanel-Kestra/app/config.json");
    EXPECT_EQ(config_new_file, config_file + ".new");
    EXPECT_EQ(addon_folder, user() + "/OrvanelSoft/Orvanel-Kestra/app/nvda-addon");
    std::lock_guard lock(web_view_mutex);
    EXPECT_EQ(web_view, nullptr);
}

TEST_F(start_up, a_bad_page_call_does_not_end_the_program) {
    platform::fake_folders folders(common(), user());
    window_seen seen;
    EXPECT_EQ(run(folders, {"[1", R"([{"command":"open","args":{"url":"file:///"}}])", "[]"}, seen), 0);
    EXPECT_EQ(log_lines(), (lines{"Called bar with: [1", "Error: Invalid json",
                                  R"(Called bar with: [{"command":"open","args":{"url":"file:///"}}])",
                                  "Error: Not a web address", "Called bar with: []", "Error: out of range"}));
}

TEST_F(start_up, failures_end_with_1_and_their_message_on_stderr_and_in_the_log) {
    struct failure_case {
        std::optional<std::string> common, user;
        bool window_fails;
        std::string message;
        bool logged;
    };
    const failure_case cases[] = {
        {std::nullopt, user(), false, "Failed to get common application data path", false},
        {common(), std::nullopt, false, "Failed to get user application data path", true},
        {common(), user(), true, "Unable to open the window: no display", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(common());
        platform::fake_folders folders(c.common, c.user);
        platform::fake_shell shell;
        app_platform platform{folders, shell, [&]() -> std::unique_ptr<platform::web_view> {
            if (c.window_fails) throw std::runtime_error(c.message);
            return std::make_unique<platform::fake_web_view>();
        }};
        bool shut_down = false;
        platform.on_shutdown = [&shut_down] { shut_down = true; };
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_application(platform), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message + "\n");
        EXPECT_TRUE(shut_down);
        EXPECT_EQ(log_lines(), c.logged ? lines{"Error: " + c.message} : lines{}) << c.message;
        close_app_log();
    }
}

TEST_F(start_up, a_folder_that_cannot_be_made_ends_with_1) {
    folder_.write("common/orvanelsoft", "a file where a folder belongs");
    platform::fake_folders folders(common(), user());
    platform::fake_shell shell;
    app_platform platform{folders, shell, [] { return std::make_unique<platform::fake_web_view>(); }};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_application(platform), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot create directories"), std::string::npos);
}

TEST(config_json_path, lies_in_the_users_folder_or_is_empty) {
    EXPECT_EQ(config_json_path(platform::fake_folders(std::nullopt, "/home/a/.config")),
              "/home/a/.config/OrvanelSoft/Orvanel-Kestra/app/config.json");
    EXPECT_EQ(config_json_path(platform::fake_folders("/data", std::nullopt)), "");
}

TEST(app_log, lines_from_many_threads_stay_whole) {
    Orvanel::test::temp_folder folder;
    ASSERT_TRUE(open_app_log(folder / "app.log"));
    constexpr int threads = 6, count = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            const std::string text(40, static_cast<char>('a' + t));
            for (int i = 0; i < count; ++i) {
                if (i % 2 == 0)
                    log_line(text);
                else
                    log_error("context", text);
            }
        });
    for (auto& w : writers) w.join();
    close_app_log();
    std::istringstream in(Orvanel::test::read_text(folder / "app.log"));
    std::map<std::string, int> seen;
    for (std::string line; std::getline(in, line);) ++seen[line];
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(2 * threads));
    for (const auto& [line, n] : seen) {
        EXPECT_EQ(n, count / 2) << line;
        const std::string text = line.rfind("Error context: ", 0) == 0 ? line.substr(15) : line;
        EXPECT_EQ(text, std::string(40, text[0])) << line;
    }
    log_line("after the log was closed");
    EXPECT_EQ(Orvanel::test::read_text(folder / "app.log").find("after"), std::string::npos);
}

}  // namespace
}  // namespace Orvanel::app::test
