// Loads letter-to-sound rules from the input and applies them to words taken
// from the same bytes: loading refuses or every walk ends inside the context.
#include "core/exception.hpp"
#include "core/lts_rules.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Orvanel::lts_rules rules;
    try {
        Orvanel::read_lts_rules_from_bytes(bytes, rules);
    } catch (const Orvanel::file_format_error&) {
        return 0;
    }
    std::vector<std::string> phonemes;
    // Every byte as a letter, and the letters that have rules, in order.
    rules.apply(std::vector<std::uint32_t>(bytes.begin(), bytes.end()), phonemes);
    std::vector<std::uint32_t> letters;
    for (const auto& [letter, graph] : rules.rules) letters.push_back(letter);
    rules.apply(letters, phonemes);
    return 0;
}
