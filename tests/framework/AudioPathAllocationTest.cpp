#include "AudioPathHarness.h"
#include "support/AllocationCounter.h"

#include <thread>

namespace
{
using namespace corvel::test;

constexpr int block = 512;

/** Processes one block with counting switched on and returns the allocations it made. */
int allocationsIn (AudioPathRig<>& rig, int length, juce::int64 seed)
{
    auto input = Stereo::noise (length, seed);
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2 && length > 0; ++c)   // an empty block has no samples to copy (and no data pointer)
        buffer.copyFrom (c, 0, input.channel[c].data(), length);
    juce::MidiBuffer midi;

    ScopedAllocationCounter counter;
    rig.processor.processBlock (buffer, midi);
    return (int) counter.count();
}

TEST (AudioPathAllocation, TheCounterSeesAllocations)
{
    static std::unique_ptr<juce::AudioBuffer<float>> escaped;   // kept alive so the pair is not elided
    long allocations = 0;
    escaped = std::make_unique<juce::AudioBuffer<float>> (2, 64);   // first uses set up state of their own
    escaped.reset();
    {
        ScopedAllocationCounter counter;
        escaped = std::make_unique<juce::AudioBuffer<float>> (2, 64);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 2) << "the object through new, its samples through malloc";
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
    rig.processor.flipBypassCompare();     // a compare: the dry side runs the product unheard
    blocks (120);
    rig.processor.flipBypassCompare();
    blocks (8);
    rig.processor.flipBypassCompare();
    blocks (8);
    std::thread ([&]
                 {
                     // The host's automation ends the compare on the audio thread, ahead of the block.
                     ScopedAllocationCounter counter;
                     rig.setBypass (false);
                     total += (int) counter.count();
                 })
        .join();
    EXPECT_FALSE (rig.processor.isBypassCompareActive());
    blocks (2);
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
