/*
 * Measures how deeply elements nest, using a light scan, and only then copies the text into a
 * NUL-terminated buffer that the parser reads and changes in place. The scan jumps from '<' to
 * '<'. It skips comments, CDATA sections, processing instructions and declarations whole. It
 * raises the depth at each start tag and lowers it at end tags and self-closing tags.
 */
#include "core/parsed_xml.hpp"

#include "core/exception.hpp"

namespace Orvanel {

namespace {

// The position after the first occurrence of end at or after pos, or npos.
std::size_t skip_past(std::string_view text, std::size_t pos, std::string_view end) {
    const std::size_t found = text.find(end, pos);
    return found == std::string_view::npos ? found : found + end.size();
}

}  // namespace

std::size_t xml_nesting_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0, deepest = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos = text.find('<', pos);
        if (pos == std::string_view::npos) break;
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            // An unterminated comment, CDATA section or instruction yields npos, which ends the
            // loop.
            pos = skip_past(text, pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = skip_past(text, pos + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            pos = skip_past(text, pos + 2, "?>");
        } else if (rest.starts_with("<!")) {
            // A declaration, possibly with an internal subset in brackets.
            int brackets = 0;
            // Counting brackets keeps a '>' inside an internal subset, as in <!DOCTYPE a [<!ENTITY
            // b "c">]>, from ending the declaration early.
            for (pos += 2; pos < text.size(); ++pos) {
                if (text[pos] == '[') ++brackets;
                else if (text[pos] == ']') --brackets;
                else if (text[pos] == '>' && brackets <= 0) break;
            }
            if (pos < text.size()) ++pos;
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            pos = skip_past(text, pos + 2, ">");
        } else {
            if (++depth > deepest) deepest = depth;
            // Returning as soon as the limit is passed caps the result. With limit 64, the 65th
            // open level returns 65, whatever follows.
            if (deepest > limit) return limit + 1;
            // The start tag runs to the first '>' outside a quoted value.
            bool empty_element = false;
            for (++pos; pos < text.size() && text[pos] != '>'; ++pos) {
                const char c = text[pos];
                if (c == '"' || c == '\'') {
                    // Jumps to the closing quote so that a '>' inside an attribute value does not
                    // end the tag. An unclosed quote gives npos and ends the scan.
                    pos = text.find(c, pos + 1);
                    if (pos == std::string_view::npos) break;
                }
            }
            if (pos != std::string_view::npos && pos < text.size()) {
                // A tag ending in "/>" opens no level, so its depth is taken back. deepest keeps
                // the value, so "<a/>" alone measures 1.
                empty_element = text[pos - 1] == '/';
                ++pos;
            }
            if (empty_element) --depth;
        }
    }
    return deepest;
}

parsed_xml::parsed_xml(std::string_view text, std::size_t max_depth, const std::string& too_deep_message) {
    if (xml_nesting_depth(text, max_depth) > max_depth) throw file_format_error(too_deep_message);
    buffer_.reserve(text.size() + 1);
    buffer_.assign(text.begin(), text.end());
    buffer_.push_back('\0');
    document_ = std::make_unique<rapidxml::xml_document<>>();
    try {
        document_->parse<rapidxml::parse_trim_whitespace>(buffer_.data());
    } catch (const rapidxml::parse_error& e) {
        // The original error's where() points into buffer_, which is destroyed when the
        // constructor throws, so only the message is passed on.
        throw rapidxml::parse_error(e.what(), nullptr);
    }
}

}  // namespace Orvanel
