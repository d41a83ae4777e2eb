/*
 * Formats a printf-style report and writes it to standard error, after flushing both standard
 * streams so it follows earlier output; levels above 0 then throw hts_fatal_report.
 */
#include "synthesis/hts/hts_error.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Orvanel {

void HTS_error(int level, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    // Measuring consumes a va_list, so a copy is measured and args is kept for the write; an empty
    // or failed format leaves message empty.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        message.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);

    std::fflush(stdout);
    std::fflush(stderr);
    std::fputs(level > 0 ? "\nError: " : "\nWarning: ", stderr);
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    if (level > 0) throw hts_fatal_report(message);
}

}  // namespace Orvanel
