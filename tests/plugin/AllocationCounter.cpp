/*
 * Replaces the global new and delete operators with malloc/free versions. These count allocations
 * on the calling thread while a ScopedAllocationCounter has switched counting on. Its constructor
 * zeroes the count and enables it, and its destructor disables it.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so allocations on other threads never reach a counter.
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;

    // A zero-byte request asks malloc for one byte, so new still returns a usable pointer.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace zephra::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = false; }

long ScopedAllocationCounter::count() const noexcept { return allocations; }
} // namespace zephra::test
