/*
 * Fills the word table of a boolean setting with eight accepted words.
 */
#include "core/bool_property.hpp"

namespace Orvanel {

bool_property::bool_property(std::string name, bool default_value)
    : enum_property<bool>(std::move(name), default_value) {
    // Added first, "true" and "false" become the names that to_json writes; the later pairs only
    // widen what set_from_string accepts.
    add_name("true", true);
    add_name("false", false);
    add_name("1", true);
    add_name("0", false);
    add_name("yes", true);
    add_name("no", false);
    add_name("on", true);
    add_name("off", false);
}

}  // namespace Orvanel
