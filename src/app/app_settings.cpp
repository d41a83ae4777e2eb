#include "app/app_settings.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <boost/json/serialize.hpp>

namespace Orvanel::app {

namespace {

// Where the user information of the authority [start, end) ends (its "@"), and
// where its password begins (after the first ":"): npos when there is none.
struct user_info {
    std::size_t password = std::string::npos;
    std::size_t at = std::string::npos;
};

user_info find_user_info(const std::string& text, std::size_t start, std::size_t end) {
    user_info found;
    if (end == start) return found;
    const std::size_t at = text.rfind('@', end - 1);
    if (at == std::string::npos || at < start) return found;
    found.at = at;
    const std::size_t colon = text.find(':', start);
    if (colon != std::string::npos && colon < at) found.password = colon + 1;
    return found;
}

// The authority of an address: after its "://" (or from the start when it has
// none) up to the first "/", "?" or "#".
std::pair<std::size_t, std::size_t> authority_of(const std::string& address) {
    const std::size_t scheme = address.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    return {start, end};
}

// Applies change to every text of value that holds an address ("://").
template <typename change_function>
void change_addresses(boost::json::value& value, const change_function& change) {
    if (auto* text = value.if_string()) {
        const std::string original(*text);
        if (original.find("://") != std::string::npos) *text = change(original);
    } else if (auto* array = value.if_array()) {
        for (auto& element : *array) change_addresses(element, change);
    } else if (auto* object = value.if_object()) {
        for (auto& member : *object) change_addresses(member.value(), change);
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
    const auto [start, end] = authority_of(address);
    const user_info user = find_user_info(address, start, end);
    if (user.password == std::string::npos) return address;
    return address.substr(0, user.password) + "***" + address.substr(user.at);
}

std::string address_without_credentials(const std::string& address) {
    const auto [start, end] = authority_of(address);
    const user_info user = find_user_info(address, start, end);
    if (user.at == std::string::npos) return address;
    return address.substr(0, start) + address.substr(user.at + 1);
}

std::string redacted_json(const boost::json::value& value) {
    boost::json::value copy = value;
    change_addresses(copy, redacted_address);
    return boost::json::serialize(copy);
}

boost::json::value without_credentials(const boost::json::value& value) {
    boost::json::value copy = value;
    change_addresses(copy, address_without_credentials);
    return copy;
}

std::string redacted_text(std::string_view text) {
    std::string result(text);
    // An authority ends where an address ends inside JSON or other text too:
    // at a quotation mark, a back-slash (of an escaped "/"), white space or a
    // control character.
    const auto ends_authority = [](char c) {
        return c == '/' || c == '?' || c == '#' || c == '"' || c == '\\' || static_cast<unsigned char>(c) <= 0x20;
    };
    for (const std::string_view separator : {std::string_view("://"), std::string_view(":\\/\\/")}) {
        for (std::size_t from = result.find(separator); from != std::string::npos; from = result.find(separator, from)) {
            const std::size_t start = from + separator.size();
            std::size_t end = start;
            while (end < result.size() && !ends_authority(result[end])) ++end;
            const user_info user = find_user_info(result, start, end);
            if (user.password != std::string::npos) {
                result.replace(user.password, user.at - user.password, "***");
                end = user.password + 3 + (end - user.at);
            }
            from = end;
        }
    }
    return result;
}

}  // namespace Orvanel::app
