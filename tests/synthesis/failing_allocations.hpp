// Makes one allocation of the calling thread fail, to test what a failing
// allocation leaves behind. This test program's operator new and delete are
// replaced by plain malloc and free with that one check added.
#pragma once

#include <cstddef>

namespace Orvanel::test {

// The allocation after `count` more on this thread throws std::bad_alloc;
// the ones after it succeed again.
void fail_allocation_after(std::size_t count);
// No allocation fails; true when the chosen one was reached (and failed).
bool stop_failing_allocations();

}  // namespace Orvanel::test
