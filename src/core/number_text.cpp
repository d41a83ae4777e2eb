/*
 * Reads the number at the start of a text into an optional value. The unsigned reader skips
 * classic white space and one optional plus sign, then passes the digits to std::from_chars. The
 * real reader uses a string stream in the classic locale.
 */
#include "core/number_text.hpp"

#include <cctype>
#include <charconv>
#include <locale>
#include <sstream>
#include <string>

namespace Orvanel {

namespace {

bool is_classic_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<std::uint64_t> read_unsigned_number(std::string_view text, int base) {
    std::size_t pos = 0;
    while (pos < text.size() && is_classic_space(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '+') ++pos;
    // The prefix is skipped only when a hex digit follows it, so "0x" alone reads as 0, with the
    // "x" left over.
    if (base == 16 && pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[pos + 2])))
        pos += 2;
    std::uint64_t result = 0;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, result, base);
    // from_chars refuses a minus sign and reports result_out_of_range on overflow. Both of these,
    // like a text that starts with no digit, give none.
    if (ec != std::errc() || end == first) return std::nullopt;
    return result;
}

std::optional<double> read_real_number(std::string_view text) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double result = 0;
    in >> result;
    if (in.fail()) return std::nullopt;
    return result;
}

}  // namespace Orvanel
