// A set of texts, ordered byte by byte, given as comma-separated words.
#pragma once

#include <set>
#include <string>

#include "core/property.hpp"

namespace Orvanel {

class stringset_property : public property<std::set<std::string>> {
public:
    explicit stringset_property(std::string name);

    // The pieces between commas; runs of commas count as one, commas at the
    // ends give no piece, and pieces are not trimmed.
    bool set_from_string(const std::string& text) override;
    // A JSON array of strings in the set's order.
    boost::json::value to_json() const override;
    // A JSON array of strings only.
    bool set_from_json(const boost::json::value& value) override;

    // Whether the effective set holds exactly this text (case matters).
    bool includes(const std::string& text) const;
};

}  // namespace Orvanel
