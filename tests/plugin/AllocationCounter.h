#pragma once

#include <atomic>

namespace zephra::test
{
/** Counts the heap allocations made on the calling thread while it lives. The counting global
    operator new lives in AllocationCounter.cpp. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    long count() const noexcept;
};
} // namespace zephra::test
