#include "app/app_state.hpp"

namespace Orvanel::app {

// The log is declared first so that it is released last.
std::ofstream app_log;
std::mutex app_log_mutex;

std::mutex web_view_mutex;
std::unique_ptr<platform::web_view> web_view;

std::mutex config_mutex;
boost::json::value config_image;

std::mutex screen_reader_mutex;
screen_reader_state_t screen_reader_state;

std::string app_folder;
std::string var_folder;
std::string tmp_folder;
std::string data_folder;
std::string languages_folder;
std::string voices_folder;
std::string config_file;
std::string config_new_file;
std::string addon_folder;

platform::shell* app_shell = nullptr;

std::unique_ptr<platform::speech_system> speech;
std::unique_ptr<voice_tester> voice_test;
std::unique_ptr<equaliser_store> eqs_store;

void destroy_web_view() {
    std::unique_ptr<platform::web_view> view;
    std::lock_guard lock(web_view_mutex);
    view = std::move(web_view);
    view.reset();
}

}  // namespace Orvanel::app
