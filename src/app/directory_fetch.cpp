#include "app/directory_fetch.hpp"

#include <mutex>

#include <boost/json/stream_parser.hpp>

#include "core/json_access.hpp"

namespace Orvanel::app {

namespace json = boost::json;

namespace {

std::mutex directory_mutex;
json::value current_directory;  // guarded by directory_mutex

}  // namespace

std::string directory_url(const std::string& data_server_address, const std::string& app_version) {
    return data_server_address + "?as=" + app_version + "&t=dir";
}

json::value fetch_directory(const std::string& data_server_address, const std::string& app_version,
                            const log_function& log, curl_progress_function progress) {
    const std::string address = directory_url(data_server_address, app_version);
    if (log) log("Getting json");
    curl_global_setup();
    curl_handle handle = make_curl_handle(data_server_address);

    json::stream_parser parser;
    json::error_code error;
    std::size_t received = 0;
    auto json_receive_callback = [&](const char* data, std::size_t size) {
        received += size;
        if (received > max_directory_size) return false;
        parser.write(data, size, error);
        return !error;
    };
    curl_get(handle, address, json_receive_callback, std::move(progress));

    parser.finish(error);
    if (error) throw json_error(error);
    json::value value = parser.release();
    if (!value.is_object()) throw json_error(json::error::not_object);

    {
        std::lock_guard lock(directory_mutex);
        current_directory = value;
    }
    return value;
}

json::value copy_current_directory() {
    std::lock_guard lock(directory_mutex);
    return current_directory;
}

}  // namespace Orvanel::app
