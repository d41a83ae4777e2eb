// Reading numbers at the start of a text the way the classic-locale stream
// extraction does: leading white space (space, tab, line feed, vertical tab,
// form feed, carriage return) is skipped and text after the number is ignored.
// Unlike the library's unsigned extraction, a minus sign is refused instead of
// wrapping around, and a number too large for the type is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvanel {

// An unsigned decimal (base 10) or hexadecimal (base 16, an optional "0x" or
// "0X" before the digits) number, or none.
std::optional<std::uint64_t> read_unsigned_number(std::string_view text, int base = 10);

// A real number with '.' as the decimal point, or none (also when out of range).
std::optional<double> read_real_number(std::string_view text);

}  // namespace Orvanel
