/*
 * Marks stress syllables in bit masks and writes a pattern to a stream, putting the stream's
 * format flags back afterwards.
 */
#include "core/value.hpp"

#include <ios>

namespace Orvanel {

void stress_pattern::set(int n) {
    if (n >= 1 && n <= 32) {
        // Syllable n sets bit n-1: set(3) makes from_start 0x4, and set(-1) sets bit 0 of
        // from_end.
        from_start |= std::uint32_t{1} << (n - 1);
    } else if (n >= -32 && n <= -1) {
        from_end |= std::uint32_t{1} << (-n - 1);
    } else {
        return;
    }
    // Only an accepted n gets here, so an out-of-range call leaves kind unchanged.
    kind = stressed_given;
}

std::ostream& operator<<(std::ostream& out, const stress_pattern& p) {
    // Saved so that std::hex does not stay on the caller's stream.
    const auto flags = out.flags();
    out << std::dec << p.kind << ':' << std::hex << p.from_start << ':' << p.from_end;
    out.flags(flags);
    return out;
}

}  // namespace Orvanel
