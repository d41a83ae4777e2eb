/*
 * Builds the voice's sample-rate setting by giving each accepted rate word its rate in Hz.
 */
#include "synthesis/sample_rate_property.hpp"

namespace Orvanel {

sample_rate_property::sample_rate_property() : enum_property<sample_rate_t>("sample_rate", 24000) {
    add_name("16k", 16000);
    add_name("22k", 22050);
    add_name("32k", 32000);
    add_name("44k", 44100);
    add_name("48k", 48000);
    add_name("96k", 96000);
}

}  // namespace Orvanel
