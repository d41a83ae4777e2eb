// A text setting that accepts only the names of a fixed set, matched without
// regard to case; an accepted text is stored in its own spelling. The set is
// filled by the owner before the setting is used and never changes afterwards.
#pragma once

#include <set>
#include <string>

#include "core/string_property.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

class enum_string_property : public string_property {
public:
    explicit enum_string_property(std::string name) : string_property(std::move(name)) {}

    void add_name(const std::string& name) { names_.insert(name); }
    bool check_value(const std::string& candidate, std::string& out) const override;

private:
    std::set<std::string, unicode_iless_compare> names_;
};

}  // namespace Orvanel
