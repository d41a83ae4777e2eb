// The application log as the background parts see it: one call writes one line.
// The start-up code hands in the real log; tests hand in a recorder.
#pragma once

#include <functional>
#include <string>

namespace Orvanel::app {

// Must be callable from any thread; an empty function logs nothing.
using log_function = std::function<void(const std::string& line)>;

}  // namespace Orvanel::app
