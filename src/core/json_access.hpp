// Keyed reading of JSON documents with the JSON library's own error texts:
// "out of range" for a missing key, "value is not an object" / "... an array" /
// "... a string" / "value is not boolean" for a wrong kind, "not a number" or
// "not exact" for a number that does not fit. The texts are the bare messages,
// without the library's source locations. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>

#include <boost/json/error.hpp>
#include <boost/json/value.hpp>
#include <boost/system/system_error.hpp>

namespace Orvanel {

// A JSON failure whose what() is exactly the library's message for its code.
class json_error : public boost::system::system_error {
public:
    explicit json_error(boost::json::error_code code);
    explicit json_error(boost::json::error code) : json_error(boost::json::make_error_code(code)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

const boost::json::object& json_as_object(const boost::json::value& v);
const boost::json::array& json_as_array(const boost::json::value& v);
const boost::json::string& json_as_string(const boost::json::value& v);
bool json_as_bool(const boost::json::value& v);
std::uint32_t json_as_uint32(const boost::json::value& v);
std::uint64_t json_as_uint64(const boost::json::value& v);

// The member named key; std::out_of_range "out of range" when there is none.
const boost::json::value& json_member(const boost::json::object& o, std::string_view key);
// The element at index; std::out_of_range "out of range" past the end.
const boost::json::value& json_element(const boost::json::array& a, std::size_t index);
// The member named key, or null when there is none.
const boost::json::value* json_find(const boost::json::object& o, std::string_view key);

}  // namespace Orvanel
