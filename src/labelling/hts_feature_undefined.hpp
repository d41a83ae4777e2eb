// The error of a label whose format names a feature that no one defined.
#pragma once

#include <string>

#include "core/exception.hpp"

namespace Orvanel {

class hts_feature_undefined : public lookup_error {
public:
    explicit hts_feature_undefined(const std::string& name)
        : lookup_error("This hts feature has not been defined: " + name) {}
};

}  // namespace Orvanel
