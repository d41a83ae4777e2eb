/*
 * Reads lines until the first comment line that has content, then reads the revision after its "V"
 * with the unsigned decimal reader.
 */
#include "core/read_version_file.hpp"

#include <fstream>
#include <string_view>

#include <utf8.h>

#include "core/number_text.hpp"
#include "core/path.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

std::optional<std::uint64_t> read_version_file(const std::string& path) {
    std::ifstream in;
    io::open_ifstream(in, path, false);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // An invalid UTF-8 line ends the search, since utf8::next below throws on such input.
        if (!utf8::is_valid(line.begin(), line.end())) return std::nullopt;
        line = trim_unicode_space(line);
        if (line.empty()) continue;
        // The first non-blank line that is not a comment ends the search, because the revision
        // must come before any rule.
        if (line.front() != ';') return std::nullopt;
        for (auto it = line.begin(); it != line.end();) {
            const std::uint32_t cp = utf8::next(it, line.end());
            // Stops at the first character that is neither ';' nor a blank, so ";;V12" and "; ; V
            // 12" both reach the "V".
            if (cp == ';' || is_unicode_space(cp)) continue;
            if (cp != 'V') return std::nullopt;
            // The number after the "V"; white space before it skipped, the rest ignored.
            const auto offset = static_cast<std::size_t>(it - line.begin());
            return read_unsigned_number(std::string_view(line).substr(offset));
        }
    }
    return std::nullopt;
}

}  // namespace Orvanel
