// "phonemes.xml" text for tests, from a list of phoneme elements, each a list
// of attributes in order (so a test can leave out "name" or give it twice).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Orvanel::test {

using xml_attributes = std::vector<std::pair<std::string, std::string>>;

// <phonemes> with one <phoneme .../> element per entry. Attribute values are
// written as given, so entities may be used in them.
inline std::string phoneme_xml(const std::vector<xml_attributes>& phonemes) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<phonemes>\n";
    for (const auto& attributes : phonemes) {
        text += "  <phoneme";
        for (const auto& [name, value] : attributes) text += " " + name + "=\"" + value + "\"";
        text += "/>\n";
    }
    return text + "</phonemes>\n";
}

}  // namespace Orvanel::test
