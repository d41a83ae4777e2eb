// Loads an automaton from the input and, when it loads, matches words taken
// from the same bytes: loading refuses or matching ends inside its input.
#include "core/exception.hpp"
#include "core/fsm.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto automaton = Orvanel::fsm::from_bytes(bytes);
        // Every byte as a code point, and every 4-byte group as one.
        std::vector<std::uint32_t> small(bytes.begin(), bytes.end());
        if (!small.empty()) (void)automaton.match(small);
        std::vector<std::uint32_t> wide(size / 4);
        if (!wide.empty()) {
            std::memcpy(wide.data(), data, wide.size() * 4);
            (void)automaton.match(wide);
        }
    } catch (const Orvanel::file_format_error&) {
    }
    return 0;
}
