/*
 * Replaces the test program's global operator new and delete with malloc and free plus a
 * per-thread countdown. fail_allocation_after arms the countdown, and each successful allocation
 * decrements it. The allocation that finds it at zero throws std::bad_alloc and marks the counter
 * -2. stop_failing_allocations disarms the countdown and reports whether that failure happened.
 */
#include "failing_allocations.hpp"

#include <cstdlib>
#include <new>

namespace {

// Allocations before the one that fails; -1: none fails. -2: the chosen one failed.
thread_local long allocations_before_failure = -1;

void* allocate(std::size_t size) {
    // Only the allocation that meets zero fails; setting -2 lets later ones succeed while
    // recording the failure.
    if (allocations_before_failure == 0) {
        allocations_before_failure = -2;
        throw std::bad_alloc();
    }
    if (allocations_before_failure > 0) --allocations_before_failure;
    // Asking malloc for at least one byte means a zero-size new still gets a distinct non-null
    // pointer.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// The nothrow forms share the countdown but turn any failure into a null return.
void* allocate(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

namespace Orvanel::test {

void fail_allocation_after(std::size_t count) { allocations_before_failure = static_cast<long>(count); }

// Reports the failure only if it was reached; an armed countdown that never hit zero returns
// false.
bool stop_failing_allocations() {
    const bool failed = allocations_before_failure == -2;
    allocations_before_failure = -1;
    return failed;
}

}  // namespace Orvanel::test

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept { return allocate(size, tag); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return allocate(size, tag); }
// Every replaced allocation comes from malloc, so each delete form frees with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
