// Counts heap allocations on the threads that switch counting on; every other allocation is only
// passed through, so the rest of the test executable is unaffected.
//
// In a normal build the global operator new and, since the library's buffers allocate through
// malloc, the C allocation functions are replaced for the whole test executable and forward to the
// C library's own allocator. Under the address sanitizer that replacement would bypass the
// sanitizer's allocator (and crash at start-up), so there the count comes from the sanitizer's
// allocation hook instead, which sees malloc and operator new alike.

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined (__SANITIZE_ADDRESS__)
 #define CORVEL_COUNT_THROUGH_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define CORVEL_COUNT_THROUGH_SANITIZER 1
 #endif
#endif

#if CORVEL_COUNT_THROUGH_SANITIZER
// The sanitizer runtime's own interface (declared here because GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
#endif

namespace
{
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

void countAllocation() noexcept
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

#if CORVEL_COUNT_THROUGH_SANITIZER

namespace
{
void countSanitizerAllocation (const volatile void*, std::size_t) { countAllocation(); }
void ignoreSanitizerFree (const volatile void*) {}

// Installed before main(), so the hook is in place before any test asks for a count.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countSanitizerAllocation,
                                                                                      ignoreSanitizerFree);
} // namespace

#else

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

extern "C"
{
void* malloc (std::size_t size) noexcept { countAllocation(); return __libc_malloc (size); }
void* calloc (std::size_t count, std::size_t size) noexcept { countAllocation(); return __libc_calloc (count, size); }
void* realloc (void* p, std::size_t size) noexcept { countAllocation(); return __libc_realloc (p, size); }
void free (void* p) noexcept { __libc_free (p); }
}

namespace
{

void* allocate (std::size_t size)
{
    countAllocation();

    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();

    if (auto* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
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
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }

#endif

namespace corvel::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    allocationCount = 0;
    countingAllocations = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { countingAllocations = false; }

long ScopedAllocationCounter::count() const noexcept { return allocationCount; }
} // namespace corvel::test
