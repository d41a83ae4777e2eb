/*
 * Wraps Boost.JSON kind checks and number conversions so that a mismatch throws json_error
 * carrying the library's own error code and bare message. Member and element lookups raise
 * std::out_of_range instead, and json_find returns null for a missing key.
 */
#include "core/json_access.hpp"

#include <stdexcept>

namespace Orvanel {

namespace json = boost::json;

// The message is taken once from the code, so what() returns it alone rather than the composed
// text of system_error.
json_error::json_error(json::error_code code) : boost::system::system_error(code), message_(code.message()) {}

const json::object& json_as_object(const json::value& v) {
    if (!v.is_object()) throw json_error(json::error::not_object);
    return v.get_object();
}

const json::array& json_as_array(const json::value& v) {
    if (!v.is_array()) throw json_error(json::error::not_array);
    return v.get_array();
}

const json::string& json_as_string(const json::value& v) {
    if (!v.is_string()) throw json_error(json::error::not_string);
    return v.get_string();
}

bool json_as_bool(const json::value& v) {
    if (!v.is_bool()) throw json_error(json::error::not_bool);
    return v.get_bool();
}

namespace {

// to_number<T> reports through ec when the value is not a number or does not fit T exactly, e.g.
// -1 or 1.5 as std::uint32_t; that code becomes the json_error.
template <typename T>
T to_unsigned(const json::value& v) {
    json::error_code ec;
    T result = v.to_number<T>(ec);
    if (ec) throw json_error(ec);
    return result;
}

}  // namespace

std::uint32_t json_as_uint32(const json::value& v) { return to_unsigned<std::uint32_t>(v); }
std::uint64_t json_as_uint64(const json::value& v) { return to_unsigned<std::uint64_t>(v); }

const json::value& json_member(const json::object& o, std::string_view key) {
    if (const json::value* v = o.if_contains(key)) return *v;
    throw std::out_of_range("out of range");
}

const json::value& json_element(const json::array& a, std::size_t index) {
    if (index < a.size()) return a[index];
    throw std::out_of_range("out of range");
}

// The non-throwing form, for members that may be absent.
const json::value* json_find(const json::object& o, std::string_view key) { return o.if_contains(key); }

}  // namespace Orvanel
