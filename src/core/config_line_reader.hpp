// Reader of key=value configuration files (UTF-8, lines ending at a line feed).
//
// Per line: invalid UTF-8 is skipped; the line is trimmed of Unicode white
// space (a carriage return counts, the byte-order mark does not); empty lines
// and lines starting with ';' are skipped; "[name]" starts a section, and an
// empty section name ("[]") ends the file; any other line splits at its first
// '=' into a trimmed key and a trimmed value with numeric character references
// decoded. Lines without '=', with it first or last, with an empty key or an
// empty value are skipped without a message. Quotation marks mean nothing.
//
// One reader belongs to one thread.
#pragma once

#include <istream>
#include <memory>
#include <string>

namespace Orvanel {

class config_line_reader {
public:
    // Opens the file as text; io::open_error when it cannot be opened.
    explicit config_line_reader(const std::string& path);
    // Reads an already open stream.
    explicit config_line_reader(std::unique_ptr<std::istream> input);

    // Moves to the next pair; false (and at_end) when the input is used up.
    bool next();
    bool at_end() const noexcept { return !input_; }

    // The section the current pair belongs to; empty before the first header.
    const std::string& section() const noexcept { return section_; }
    const std::string& key() const noexcept { return key_; }
    const std::string& value() const noexcept { return value_; }

private:
    std::unique_ptr<std::istream> input_;
    std::string section_;
    std::string key_;
    std::string value_;
};

// Replaces every "#number;" (decimal) and "#xnumber;" (hexadecimal) with the
// UTF-8 encoding of that code point; "#35;" stands for a literal '#'. The whole
// result is empty when a '#' has no ';' after it, when no number can be read
// before the ';', or when the number is a surrogate or above U+10FFFF.
std::string decode_char_references(const std::string& value);

}  // namespace Orvanel
