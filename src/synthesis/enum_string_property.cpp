/*
 * Accepts a candidate only if it is valid UTF-8 and equals an added name under the set's
 * case-insensitive ordering.
 */
#include "synthesis/enum_string_property.hpp"

#include <utf8.h>

namespace Orvanel {

bool enum_string_property::check_value(const std::string& candidate, std::string& out) const {
    if (!utf8::is_valid(candidate.begin(), candidate.end()) || names_.count(candidate) == 0) return false;
    out = candidate;
    return true;
}

}  // namespace Orvanel
