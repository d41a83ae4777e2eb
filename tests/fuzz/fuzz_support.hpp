// Helpers shared by the fuzz targets and their seed writer.
//
// Targets whose reader takes several files read them from one input: the parts
// follow each other, separated by part_separator. A missing part is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel::fuzz {

inline constexpr std::string_view part_separator = "\n@@\n";

// The first count parts of the input; the last part holds the rest of it.
inline std::vector<std::string_view> split_parts(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const auto at = rest.find(part_separator);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + part_separator.size());
    }
    parts.push_back(rest);
    parts.resize(count);
    return parts;
}

// The parts joined into one input, for the seed writer.
inline std::string join_parts(const std::vector<std::string>& parts) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += part_separator;
        joined += parts[i];
    }
    return joined;
}

// A broken promise of the code under test: reported, then the run aborts so
// that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

inline void check(bool holds, const char* what, const std::string& detail = {}) {
    if (!holds) fail(what, detail);
}

// The data server of the page-call target, which its seeds address too. The
// addresses of its directory carry the password; no reply, page message or log
// line may show it.
namespace page_call_server {

inline constexpr char host[] = "data.invalid";
inline constexpr char user[] = "orvapp";
// The password as the addresses write it, and as it is ("%2B" is a "+").
inline constexpr char written_password[] = "pc0fuzz%2Bsecret9";
inline constexpr char password[] = "pc0fuzz+secret9";

// "http://user:password@host", or "http://host" without the credentials.
inline std::string address(bool credentials = true) {
    return std::string("http://") + (credentials ? std::string(user) + ":" + written_password + "@" : "") + host;
}

}  // namespace page_call_server

}  // namespace Orvanel::fuzz
