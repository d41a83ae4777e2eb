// Reads a label format description from the input text and, when it loads,
// attaches the standard features: it loads, or fails with the format's error
// or the XML parser's.
#include "core/exception.hpp"
#include "labelling/hts_label_builder.hpp"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Orvanel::hts_label_builder builder;
    try {
        builder.load_format_text(std::string_view(reinterpret_cast<const char*>(data), size));
        builder.define_standard_features();
    } catch (const Orvanel::file_format_error&) {
    } catch (const rapidxml::parse_error&) {
    }
    return 0;
}
