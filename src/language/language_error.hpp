// The loaded language's own failures.
#pragma once

#include <string>

#include "core/exception.hpp"

namespace Orvanel {

class item;

class language_error : public exception {
protected:
    explicit language_error(const std::string& message) : exception(message) {}
};

}  // namespace Orvanel
