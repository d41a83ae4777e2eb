// Reads a phoneme set from the input text: it loads, or fails with the format's
// error or the XML parser's.
#include "core/exception.hpp"
#include "core/phoneme_set.hpp"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto set = Orvanel::phoneme_set::from_text(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& [name, p] : set.get_phonemes())
            for (const auto& feature : set.get_feature_names()) (void)p.get_feature(feature);
    } catch (const Orvanel::file_format_error&) {
    } catch (const rapidxml::parse_error&) {
    }
    return 0;
}
