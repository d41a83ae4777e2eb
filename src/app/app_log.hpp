// The application log, "app.log" in the application's tmp folder: plain text,
// one line per event, no time stamps or levels, flushed after every line.
// Lines come whole from any thread: writers are serialised. Before the log is
// opened (or when it could not be opened) lines are dropped. The configured
// data server's password is masked in every line, in whatever spelling
// (masked_secrets, data_server_passwords).
#pragma once

#include <string>
#include <string_view>

namespace Orvanel::app {

// Opens the log at path, truncating an earlier one; false when it cannot be opened.
bool open_app_log(const std::string& path);
void close_app_log();

void log_line(std::string_view text);
void log_line(const char* text);
// "Error: " + message
void log_error(std::string_view message);
// "Error " + context + ": " + message, for a failure in a named activity.
void log_error(std::string_view context, std::string_view message);

}  // namespace Orvanel::app
