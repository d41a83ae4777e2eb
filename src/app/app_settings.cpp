#include "app/app_settings.hpp"

#include <cstdlib>

#include <boost/json/serialize.hpp>

namespace Orvanel::app {

namespace {

void redact_addresses(boost::json::value& value) {
    if (auto* text = value.if_string()) {
        const std::string original(*text);
        if (original.find("://") != std::string::npos) *text = redacted_address(original);
    } else if (auto* array = value.if_array()) {
        for (auto& element : *array) redact_addresses(element);
    } else if (auto* object = value.if_object()) {
        for (auto& member : *object) redact_addresses(member.value());
    }
}

std::string from_environment(const char* variable, const char* builtin) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(builtin);
}

}  // namespace

std::string web_app_address() { return from_environment(web_app_address_variable, builtin_web_app_address); }

std::string data_server_address() {
    return from_environment(data_server_address_variable, builtin_data_server_address);
}

std::string redacted_address(const std::string& address) {
    std::size_t scheme = address.find("://");
    std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    std::size_t end = address.find_first_of("/?#", start);
    if (end == std::string::npos) end = address.size();
    if (end == start) return address;
    std::size_t at = address.rfind('@', end - 1);
    if (at == std::string::npos || at < start) return address;
    std::size_t colon = address.find(':', start);
    if (colon == std::string::npos || colon > at) return address;
    return address.substr(0, colon + 1) + "***" + address.substr(at);
}

std::string redacted_json(const boost::json::value& value) {
    boost::json::value copy = value;
    redact_addresses(copy);
    return boost::json::serialize(copy);
}

}  // namespace Orvanel::app
