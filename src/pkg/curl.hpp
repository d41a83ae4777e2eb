// The HTTP client: a thin layer over libcurl's easy interface through which every
// download goes (the package directory, package archives, the screen-reader add-on).
//
// Protocols: a handle speaks https only, for the request and for every redirect.
// A handle made for a configured address that is itself plain http also speaks
// http (the local data server of the tests and of scripts/run). The environment
// variable ORVANEL_KESTRA_CA_FILE names an extra CA certificate file that the
// handle trusts beside the system's certificates.
// Redirects are followed up to 30 in a row.
//
// Threads: curl_global_setup may be called from any thread. A handle belongs to
// one thread at a time; the sink and the progress function run on the thread that
// called curl_get. Nothing here takes a lock.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <curl/curl.h>

namespace Orvanel {

namespace curl {

// A libcurl failure: libcurl's result code and the most precise text it gave.
class exception : public std::runtime_error {
public:
    exception(CURLcode code, const std::string& message) : std::runtime_error(message), code(code) {}

    CURLcode code;
};

}  // namespace curl

// Shared ownership of one easy handle; released with curl_easy_cleanup.
using curl_handle = std::shared_ptr<CURL>;

// Receives the body block by block; false aborts the transfer.
using curl_byte_sink = std::function<bool(const char* data, std::size_t size)>;

// (expected total, received so far) of the download, 0 while unknown; false aborts.
using curl_progress_function = std::function<bool(double total, double now)>;

// The handle and the error buffer attached to it while one operation runs.
struct curl_error_context {
    CURL* handle;
    const char* buffer;
};

// The user agent of every request.
extern const char* const curl_user_agent;

struct curl_global_marker {};

// Runs curl_global_init once per process (cleanup is registered for exit).
// Concurrent first calls run it once; the others wait for it.
const curl_global_marker& curl_global_setup();

// A handle with the fixed options. The first form speaks https only; the second
// also speaks http when configured_address itself is an http address.
// "Cannot create curl easy handle" (std::runtime_error) when libcurl has no handle
// to give; curl::exception when an option is refused.
curl_handle make_curl_handle();
curl_handle make_curl_handle(const std::string& configured_address);

// One GET of address. The body reaches the sink as libcurl delivers it, already
// decoded. Raises curl::exception on every failure, an abort by the sink (code 23)
// or by the progress function (code 42) included. The handle stays usable.
void curl_get(const curl_handle& handle, const std::string& address, curl_byte_sink sink,
              curl_progress_function progress = {});

// Nothing for CURLE_OK; otherwise curl::exception with the code and the error
// buffer's text, or curl_easy_strerror(code) when the buffer is empty.
void curl_check(const curl_error_context& context, CURLcode code);

}  // namespace Orvanel
