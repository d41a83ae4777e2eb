// The application's built-in values. The addresses can be replaced for a run
// through the environment:
//   ORVANEL_KESTRA_WEB_APP_ADDRESS      the web application; the version is appended
//   ORVANEL_KESTRA_DATA_SERVER_ADDRESS  the data server, with its user name and password
// An unset or empty variable keeps the built-in value. The data server's address
// carries a password: never log it, show it or put it in an error; use
// redacted_address() for anything a person may read. Safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

namespace Orvanel::app {

inline constexpr char app_version[] = "2.14.13-win";
inline constexpr char app_title[] = "Orvanel Kestra";
inline constexpr int app_window_width = 960;
inline constexpr int app_window_height = 640;

inline constexpr char builtin_web_app_address[] = "https://kestra.orvanel.net/wa/";
inline constexpr char builtin_data_server_address[] = "https://orvapp:9mzlpoccpr4tvquo@data.orvanel.net/app_server";

inline constexpr char web_app_address_variable[] = "ORVANEL_KESTRA_WEB_APP_ADDRESS";
inline constexpr char data_server_address_variable[] = "ORVANEL_KESTRA_DATA_SERVER_ADDRESS";

std::string web_app_address();
std::string data_server_address();

// The address with the password of its user information replaced by "***".
std::string redacted_address(const std::string& address);

// The address without its user information (user name, password and "@").
std::string address_without_credentials(const std::string& address);

// The compact JSON text of value with the password of every address in it
// redacted as redacted_text() does: package entries come from the directory,
// whose archive addresses may carry the data server's password, and are logged.
std::string redacted_json(const boost::json::value& value);

// A copy of value with every address in it (a text holding "://") without its
// user information: what the page may see of the directory's entries.
boost::json::value without_credentials(const boost::json::value& value);

// Any text (a page request, which need not be JSON) with the password of every
// address in it ("scheme://user:password@host") replaced by "***", in every
// spelling a JSON text may give it: with its characters escaped ("\/",
// "\u002f", "\u0040", a JSON text inside a string of another), and after
// another scheme ("x://http://user:password@host"). Keeps the rest of the text
// as it was written.
std::string redacted_text(std::string_view text);

// The password of the configured data server's address (data_server_address()),
// as it is written there and, when it holds percent escapes, decoded; nothing
// when the address has no password or an empty one.
std::vector<std::string> data_server_passwords();

// text with every appearance of each secret replaced by "***", as it stands and
// spelled with JSON escapes; empty secrets are left out. The application log
// passes every line through it with data_server_passwords().
std::string masked_secrets(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace Orvanel::app
