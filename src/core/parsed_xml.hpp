// An XML document parsed with rapidxml from text in memory, together with the
// buffer its nodes point into. Data files come from downloaded packages, and
// rapidxml recurses once per level of nesting, so the nesting is measured first
// and a document deeper than the caller allows is refused before it is parsed.
//
// A parsed document is only read afterwards; any thread may read it.
#pragma once

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel {

class parsed_xml {
public:
    // Parses the text in place with whitespace trimming; a leading UTF-8 byte
    // order mark is skipped. Malformed XML raises rapidxml::parse_error with the
    // parser's message (its where() is null, since the text does not outlive the
    // failure); elements nested deeper than max_depth raise file_format_error
    // with too_deep_message.
    parsed_xml(std::string_view text, std::size_t max_depth, const std::string& too_deep_message);

    const rapidxml::xml_document<>& document() const { return *document_; }

private:
    std::vector<char> buffer_;
    std::unique_ptr<rapidxml::xml_document<>> document_;
};

// How deeply elements nest in XML text, counted the way rapidxml reads it:
// comments, CDATA sections, processing instructions and declarations hold no
// elements, and quoted attribute values hold no tags. Counting stops once the
// depth exceeds limit, returning limit + 1.
std::size_t xml_nesting_depth(std::string_view text, std::size_t limit);

}  // namespace Orvanel
