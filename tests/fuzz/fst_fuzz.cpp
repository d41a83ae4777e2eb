// Any bytes as a ".fst" file: loading either succeeds or raises the format's
// error, and a loaded transducer translates short inputs over its own symbols
// without hanging or touching memory out of range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fst.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto f = Orvanel::fst::from_bytes(bytes);
        const auto& table = f.parts().front().symbols;
        // The last bytes pick the input symbols: a table entry or an unknown text.
        const std::size_t n = size < 12 ? size : 12;
        for (std::size_t length = 1; length <= n; ++length) {
            std::vector<std::string> input;
            for (std::size_t i = size - length; i < size; ++i) {
                const std::size_t pick = data[i] % (table.size() + 1);
                input.push_back(pick < table.size() ? table[pick] : std::string("?"));
            }
            std::vector<std::string> out;
            f.translate(input.begin(), input.end(), std::back_inserter(out));
        }
    } catch (const Orvanel::file_format_error&) {
    }
    return 0;
}
