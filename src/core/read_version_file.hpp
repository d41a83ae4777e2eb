// The revision that a user-dictionary rule file declares in a comment line
// before its first rule: ';' characters, then "V" and a decimal number, blanks
// allowed anywhere between them (";; V 12"). Only the first comment line that
// holds anything besides ';' and blanks counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Orvanel {

// io::open_error when the file cannot be opened (callers that treat the file as
// optional catch it); every other outcome is the revision or none.
std::optional<std::uint64_t> read_version_file(const std::string& path);

}  // namespace Orvanel
