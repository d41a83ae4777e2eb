// The package directory fetch: the GET of the data server's directory, parsed
// block by block as it arrives, checked to be a JSON object and kept as the
// application's current directory.
//
// Threads: fetch_directory runs on a task's thread; several may run at once and
// the last store wins. copy_current_directory may be called from any thread; the
// directory mutex is held only while the value is copied in or out.
#pragma once

#include <cstddef>
#include <string>

#include <boost/json/value.hpp>

#include "app/log_function.hpp"
#include "pkg/curl.hpp"

namespace Orvanel::app {

// A body larger than this aborts the transfer like a parse error.
constexpr std::size_t max_directory_size = 64u << 20;

// data_server_address + "?as=" + app_version + "&t=dir"; nothing is escaped.
std::string directory_url(const std::string& data_server_address, const std::string& app_version);

// Fetches the directory from data_server_address, stores a copy as the current
// directory and returns it. Logs "Getting json" first. Every failure leaves the
// current directory as it was and raises:
//  - curl::exception for a transfer that fails, an HTTP error, or a transfer
//    aborted by the parser (the first parse error stops it at once; the text is
//    then libcurl's write-error text) or by progress;
//  - json_error with the parser's text ("incomplete JSON", ...) for a body that
//    ends early or is not valid JSON once it has all arrived;
//  - json_error "value is not an object" for valid JSON of another kind.
// progress may be empty; a task passes async_task::transfer_progress().
boost::json::value fetch_directory(const std::string& data_server_address, const std::string& app_version,
                                   const log_function& log, curl_progress_function progress = {});

// A copy of the current directory: null until the first successful fetch.
boost::json::value copy_current_directory();

}  // namespace Orvanel::app
