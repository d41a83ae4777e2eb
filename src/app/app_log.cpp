#include "app/app_log.hpp"

#include "app/app_settings.hpp"
#include "app/app_state.hpp"

namespace Orvanel::app {

namespace {

// Whatever a line holds, the data server's password never reaches the file.
void write_line(std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {}) {
    std::string line;
    line.reserve(a.size() + b.size() + c.size() + d.size());
    line.append(a).append(b).append(c).append(d);
    line = masked_secrets(line, data_server_passwords());
    std::lock_guard lock(app_log_mutex);
    if (!app_log.is_open()) return;
    app_log << line << '\n';
    app_log.flush();
}

}  // namespace

bool open_app_log(const std::string& path) {
    std::lock_guard lock(app_log_mutex);
    if (app_log.is_open()) app_log.close();
    app_log.clear();
    app_log.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    return app_log.is_open();
}

void close_app_log() {
    std::lock_guard lock(app_log_mutex);
    if (app_log.is_open()) app_log.close();
}

void log_line(std::string_view text) { write_line(text); }

void log_line(const char* text) { write_line(text == nullptr ? std::string_view() : std::string_view(text)); }

void log_error(std::string_view message) { write_line("Error: ", message); }

void log_error(std::string_view context, std::string_view message) { write_line("Error ", context, ": ", message); }

}  // namespace Orvanel::app
