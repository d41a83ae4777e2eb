/*
 * Maps a text setting onto property<std::string>: key=value text is passed to set_value as it
 * stands, JSON goes through the base's string-only conversion, and to_json writes the value get()
 * returns as a JSON string.
 */
#include "core/string_property.hpp"

namespace Orvanel {

string_property::string_property(std::string name, std::string default_value)
    : property<std::string>(std::move(name), std::move(default_value)) {}

bool string_property::set_from_string(const std::string& text) { return set_value(text); }

boost::json::value string_property::to_json() const { return boost::json::value(get()); }

bool string_property::set_from_json(const boost::json::value& value) { return set_from_json_string(value); }

}  // namespace Orvanel
