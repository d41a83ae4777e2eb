/*
 * Reads comma lists and JSON arrays into a std::set, so duplicates collapse and the order becomes
 * byte order. Each parser builds the whole set first and calls set_value once.
 */
#include "core/stringset_property.hpp"

#include <boost/json/array.hpp>

#include "core/unicode.hpp"

namespace Orvanel {

stringset_property::stringset_property(std::string name)
    : property<std::set<std::string>>(std::move(name), std::set<std::string>()) {}

bool stringset_property::set_from_string(const std::string& text) {
    std::set<std::string> pieces;
    // Example: "b,,a, a,b" gives {" a", "a", "b"}.
    for (const auto& piece : utf8_tokenizer(text, ',')) pieces.insert(piece);
    return set_value(pieces);
}

boost::json::value stringset_property::to_json() const {
    boost::json::array result;
    for (const auto& text : get()) result.emplace_back(text);
    return result;
}

bool stringset_property::set_from_json(const boost::json::value& value) {
    try {
        if (!value.is_array()) return false;
        std::set<std::string> texts;
        for (const auto& element : value.get_array()) {
            // One non-string element rejects the whole array, and set_value is never called.
            if (!element.is_string()) return false;
            texts.emplace(element.get_string());
        }
        return set_value(texts);
    } catch (const std::exception&) {
        // Exceptions while copying the array become a plain rejection.
        return false;
    }
}

bool stringset_property::includes(const std::string& text) const { return get().count(text) != 0; }

}  // namespace Orvanel
