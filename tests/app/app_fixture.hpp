// Sets the application up around a fake web view and a fake shell: the log in a
// temporary folder, the page tables restored afterwards.
#pragma once

#include "app/app_log.hpp"
#include "app/app_state.hpp"
#include "app/page_bridge.hpp"
#include "support/platform/fake_shell.hpp"
#include "support/platform/fake_web_view.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace Orvanel::app::test {

class app_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_commands_ = page_commands;
        saved_functions_ = page_functions;
        ASSERT_TRUE(open_app_log(log_path()));
        auto view = std::make_unique<platform::fake_web_view>();
        view_ = view.get();
        {
            std::lock_guard lock(web_view_mutex);
            web_view = std::move(view);
        }
        app_shell = &shell_;
    }
    void TearDown() override {
        destroy_web_view();
        app_shell = nullptr;
        close_app_log();
        page_commands = saved_commands_;
        page_functions = saved_functions_;
        std::lock_guard lock(screen_reader_mutex);
        screen_reader_state = {};
    }

    std::string log_path() const { return folder_ / "app.log"; }
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(Orvanel::test::read_text(log_path()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    Orvanel::test::temp_folder folder_;
    platform::fake_web_view* view_ = nullptr;
    platform::fake_shell shell_;

private:
    std::vector<std::pair<std::string, page_command_handler>> saved_commands_;
    std::vector<std::pair<std::string, page_function_handler>> saved_functions_;
};

}  // namespace Orvanel::app::test
