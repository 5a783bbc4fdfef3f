#include "support/AllocationCounter.h"
#include "ZephraHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace zephra::test
{
using corvel::test::ScopedAllocationCounter;
namespace
{
// Every parameter automated at random, random block sizes (some above the prepared size) and
// hostile input: the output stays finite and bounded at every rate.
TEST (ProcessorFuzz, RandomAutomationAndHostileInputStayFiniteAndBounded)
{
    constexpr int prepared = 256;
    constexpr float bound = 1000.0f;

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Engine engine (rate, prepared);
        engine.prepare();
        // Seeding from the rate makes each rate's run repeatable, and different from the others.
        juce::Random random (juce::roundToInt (rate));
        auto& parameters = engine.processor->getParameters();
        juce::MidiBuffer midi;
        auto loudestInput = 1.0f;   // filter memories carry a loud round's energy into the next

        for (int round = 0; round < 120; ++round)
        {
            for (auto* parameter : parameters)
                if (parameter != engine.processor->getBypassParameter())
                    parameter->setValueNotifyingHost (random.nextFloat());

            // n runs from 1 to 2 * 256 + 100 = 612 samples, so many blocks are larger than the
            // prepared 256.
            const auto n = 1 + random.nextInt (2 * prepared + 100);
            juce::AudioBuffer<float> block (2, n);
            // Kind 0 is plain noise, 1 is full-scale DC of opposite sign on each channel, 2 is
            // noise with about one sample in fifty replaced by NaN or plus or minus infinity, and
            // 3 is noise scaled by a million.
            const auto kind = random.nextInt (4);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    auto x = 2.0f * random.nextFloat() - 1.0f;
                    if (kind == 1) x = ch == 0 ? 1.0f : -1.0f;
                    if (kind == 2 && random.nextInt (50) == 0)
                        x = random.nextBool() ? std::numeric_limits<float>::quiet_NaN()
                                              : std::numeric_limits<float>::infinity() * (random.nextBool() ? 1.0f : -1.0f);
                    if (kind == 3) x *= 1.0e6f;
                    block.setSample (ch, i, x);
                }
            }

            // Nothing lowers loudestInput again, so after the first kind-3 round the bound for
            // that rate stays at 1000 * 1e6.
            if (kind == 3)
                loudestInput = 1.0e6f;

            engine.processor->processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const auto y = block.getSample (ch, i);
                    // ASSERT ends the test at the first bad sample, so one failure does not flood
                    // the log.
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= bound * loudestInput)
                        << "rate " << rate << " round " << round << " kind " << kind << " sample " << i << ": " << y;
                }
        }
    }
}

TEST (ProcessorRealtime, ProcessBlockAllocatesNothingAfterPrepare)
{
    Engine engine (48000.0, 512);
    engine.set (ids::type, (float) toIndex (FilterType::lp24));
    engine.set (ids::lfoDepth, 100.0f);
    engine.set (ids::lfoRate, 5.0f);
    engine.set (ids::envAmount, 100.0f);
    engine.set (ids::drive, 12.0f);
    engine.set (ids::lfoSync, 1.0f);
    engine.prepare();

    auto input = noise (512, 2, 9);
    juce::MidiBuffer midi;
    auto block = input;
    // One block is processed before counting starts, so any setup on the first call is not
    // counted.
    engine.processor->processBlock (block, midi);

    long allocations = 0;
    {
        ScopedAllocationCounter counter;

        for (int i = 0; i < 200; ++i)
        {
            // The type change to normalised 1 and the reset further on put the crossfade and reset
            // paths inside the counted region too.
            if (i == 50) engine.processor->typeParam->setValueNotifyingHost (1.0f);   // comb, crossfading
            if (i == 120) engine.processor->reset();
            block.makeCopyOf (input, true);
            // part points into block's own channel arrays without copying. Its length, 1 + i %
            // 512, gives 1 to 200 samples here, because i stays below 200.
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, 0, 1 + i % 512);
            engine.processor->processBlock (part, midi);
        }

        // The count is read while the counter is still in scope, before its destructor stops
        // counting.
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0);
}
} // namespace
} // namespace zephra::test
