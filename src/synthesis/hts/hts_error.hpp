// Error reporting of the statistical model core. Every report goes to the
// diagnostics stream (standard error) as a line feed, "Warning: " or "Error: "
// and the message. Warnings let the operation go on; a fatal report ends it by
// raising hts_fatal_report, which the core's entry points turn into the error
// of their phase: a failed load while a voice loads (HTS_Engine_load returns
// false and the synthesis instance raises hts_initialization_error), and
// hts_synthesis_error during synthesis.
//
// Thread safety: HTS_error may be called from any thread; it keeps no state.
#pragma once

#include "core/exception.hpp"

#include <string>

namespace Orvanel {

// The synthesis instance's two errors; the instance names them
// hts_engine_impl::error, ::initialization_error and ::synthesis_error.
class hts_engine_error : public exception {
protected:
    explicit hts_engine_error(const std::string& message) : exception(message) {}
};

class hts_initialization_error : public hts_engine_error {
public:
    hts_initialization_error() : hts_engine_error("HTS Engine initialization error") {}
};

class hts_synthesis_error : public hts_engine_error {
public:
    hts_synthesis_error() : hts_engine_error("HTS synthesis error") {}
};

// Raised by a fatal report; its message is the report's text.
class hts_fatal_report : public exception {
public:
    explicit hts_fatal_report(const std::string& message) : exception(message) {}
};

// Writes the report; a level above 0 is fatal and raises hts_fatal_report.
void HTS_error(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Orvanel
