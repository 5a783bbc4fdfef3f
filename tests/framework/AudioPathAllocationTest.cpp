// Counts heap allocations on the audio path. The global operator new and, since the library's
// buffers allocate through malloc, the C allocation functions are replaced for the whole test
// executable; they count only on a thread that has switched counting on and otherwise forward to
// the C library's own allocator.

#include "AudioPathHarness.h"

#include <cstdlib>
#include <new>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;

void countAllocation() noexcept
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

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

namespace
{
using namespace corvel::test;

constexpr int block = 512;

/** Processes one block with counting switched on and returns the allocations it made. */
int allocationsIn (AudioPathRig<>& rig, int length, juce::int64 seed)
{
    auto input = Stereo::noise (length, seed);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, input.channel[c].data(), length);
    juce::MidiBuffer midi;

    allocationCount = 0;
    countingAllocations = true;
    rig.processor.processBlock (buffer, midi);
    countingAllocations = false;
    return allocationCount;
}

TEST (AudioPathAllocation, TheCounterSeesAllocations)
{
    allocationCount = 0;
    countingAllocations = true;
    static std::unique_ptr<juce::AudioBuffer<float>> escaped;   // kept alive so the pair is not elided
    escaped = std::make_unique<juce::AudioBuffer<float>> (2, 64);
    countingAllocations = false;
    EXPECT_EQ (allocationCount, 2) << "the object through new, its samples through malloc";
    escaped.reset();
}

TEST (AudioPathAllocation, NoBlockWithinThePreparedSizeAllocates)
{
    AudioPathRig<> rig;
    rig.head.playing = true;
    rig.processor.prepareToPlay (48000.0, block);

    int total = 0;
    juce::int64 seed = 1;
    const auto blocks = [&] (int count, int length = block)
    {
        for (int i = 0; i < count; ++i)
        {
            total += allocationsIn (rig, length, seed++);
            rig.head.samplePosition += length;
        }
    };

    blocks (4);
    rig.processor.deltaEnabled = true;
    rig.processor.levelMatchEnabled = true;
    blocks (120);                          // past the level match's first estimate
    rig.setBypass (true);
    blocks (8);
    rig.set ("delay", 300.0f);             // retargets the dry delay while bypassed
    blocks (4);
    rig.setBypass (false);
    blocks (4);
    rig.set ("delay", 1300.0f);            // a latency rise: fade, mute, fade in
    blocks (8);
    rig.processor.reset();
    blocks (2, 100);
    ManualClock::advance (300);            // a continuous transport gap
    rig.head.samplePosition += 14400;
    blocks (8, 37);
    rig.processor.levelMatchEnabled = false;
    rig.processor.deltaEnabled = false;
    blocks (4);
    blocks (1, 0);

    EXPECT_EQ (total, 0);

    // A host that exceeds the announced block size makes the dry buffers grow, once.
    EXPECT_GT (allocationsIn (rig, 2 * block, seed++), 0);
    EXPECT_EQ (allocationsIn (rig, 2 * block, seed++), 0);
}
} // namespace
