/*
 * Parses, checks and writes a setting that holds one code point, decoding and encoding UTF-8
 * through the utf8 library.
 */
#include "core/char_property.hpp"

#include <iterator>

#include <utf8.h>

namespace Orvanel {

char_property::char_property(std::string name, std::uint32_t default_value)
    : property<std::uint32_t>(std::move(name), default_value) {}

bool char_property::set_from_string(const std::string& text) {
    auto it = text.begin();
    std::uint32_t cp = utf8::next(it, text.end());
    // utf8::next has advanced it past one code point; anything left, as in "ab", means more than
    // one, so the text is refused.
    if (it != text.end()) return false;
    return set_value(cp);
}

boost::json::value char_property::to_json() const {
    std::string text;
    utf8::append(get(), std::back_inserter(text));
    return boost::json::value(text);
}

bool char_property::set_from_json(const boost::json::value& value) { return set_from_json_string(value); }

bool char_property::check_value(const std::uint32_t& candidate, std::uint32_t& out) const {
    // Accepts U+0000 to U+D7FF and U+E000 to U+10FFFF; 0xD800 or 0x110000 gives false and leaves
    // out unchanged.
    if (candidate <= 0xD7FF || (candidate >= 0xE000 && candidate <= 0x10FFFF)) {
        out = candidate;
        return true;
    }
    return false;
}

}  // namespace Orvanel
