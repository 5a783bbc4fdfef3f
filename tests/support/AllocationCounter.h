#pragma once

namespace corvel::test
{
/** Counts the heap allocations (operator new and the C allocation functions) made on the calling
    thread while it lives. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    long count() const noexcept;
};
} // namespace corvel::test
