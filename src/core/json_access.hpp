// Keyed and typed access to JSON values that fails with fixed texts: "out of
// range" for a missing member or element, "value is not an object", "value is
// not an array", "value is not a string" for a value of another kind. Callers
// and tests compare these texts, so they do not depend on the JSON library's
// version. Pure functions; safe from any thread.
#pragma once

#include <boost/json.hpp>

#include <stdexcept>
#include <string_view>

namespace Orvanel {

inline const boost::json::object& json_object(const boost::json::value& value) {
    if (const auto* object = value.if_object()) return *object;
    throw std::invalid_argument("value is not an object");
}

inline const boost::json::array& json_array(const boost::json::value& value) {
    if (const auto* array = value.if_array()) return *array;
    throw std::invalid_argument("value is not an array");
}

inline const boost::json::string& json_string(const boost::json::value& value) {
    if (const auto* string = value.if_string()) return *string;
    throw std::invalid_argument("value is not a string");
}

inline const boost::json::value& json_at(const boost::json::object& object, std::string_view key) {
    if (const auto* member = object.if_contains(key)) return *member;
    throw std::out_of_range("out of range");
}

inline const boost::json::value& json_at(const boost::json::array& array, std::size_t index) {
    if (index < array.size()) return array[index];
    throw std::out_of_range("out of range");
}

}  // namespace Orvanel
