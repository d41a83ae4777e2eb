// The sampling rate of a voice, "sample_rate", default 24000 Hz. Text sets it
// only by the words "16k", "22k", "32k", "44k", "48k" and "96k" (any case);
// numbers set directly are stored as they are.
#pragma once

#include <cstdint>

#include "core/enum_property.hpp"

namespace Orvanel {

using sample_rate_t = std::uint32_t;

class sample_rate_property : public enum_property<sample_rate_t> {
public:
    sample_rate_property();
};

}  // namespace Orvanel
