/*
 * Turns a text into the set of its code points, and writes the set back as a JSON array of
 * one-code-point strings.
 */
#include "core/charset_property.hpp"

#include <iterator>

#include <boost/json/array.hpp>
#include <utf8.h>

namespace Orvanel {

charset_property::charset_property(std::string name, std::set<std::uint32_t> default_value)
    : property<std::set<std::uint32_t>>(std::move(name), std::move(default_value)) {}

bool charset_property::set_from_string(const std::string& text) {
    std::set<std::uint32_t> code_points;
    // Each utf8::next call decodes one code point and advances it; the set drops repeats and
    // sorts, so "baa" becomes {a, b}.
    for (auto it = text.begin(); it != text.end();) code_points.insert(utf8::next(it, text.end()));
    return set_value(code_points);
}

boost::json::value charset_property::to_json() const {
    boost::json::array result;
    // std::set iterates in ascending order, which fixes the order of the array.
    for (std::uint32_t cp : get()) {
        std::string text;
        utf8::append(cp, std::back_inserter(text));
        result.emplace_back(text);
    }
    return result;
}

bool charset_property::set_from_json(const boost::json::value& value) { return set_from_json_string(value); }

}  // namespace Orvanel
