/*
 * Tests LevelMeterSource and AnalyzerFifo. LevelMeterSource keeps per-channel peak, sum of squares
 * and sample count in atomics that are added to by measureBlock and drained by exchange. Readers
 * opened on a meter get a slot of their own, up to maxReaders; any reader beyond that takes from
 * the shared plain values instead. AnalyzerFifo pushes a mono mix of each block into a ring
 * buffer, but only while active. Its reader registrations set active and decide which reader may
 * drain. The threaded tests run a writer against readers and check that no sample is lost and
 * nothing arrives out of order.
 */
#include "framework/audio/AnalyzerFifo.h"
#include "framework/audio/LevelMeterSource.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
juce::AudioBuffer<float> makeBuffer (std::initializer_list<std::vector<float>> channels)
{
    // Each inner vector is one channel, and the length comes from the first one. The list must be
    // non-empty, and every vector must be at least that long, since copyFrom reads length values
    // from each.
    const auto length = (int) channels.begin()->size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    auto index = 0;
    for (const auto& values : channels)
        buffer.copyFrom (index++, 0, values.data(), length);
    return buffer;
}

TEST (LevelMeterSource, AccumulatesUntilExchangedAndOnlyRaisesThePeak)
{
    corvel::LevelMeterSource meter;
    // Left channel: the peak is the largest magnitude, 0.8. The sum of squares is 0.25 + 0.64 =
    // 0.89, over 2 samples.
    meter.measureBlock (makeBuffer ({ { 0.5f, -0.8f }, { 0.1f, 0.1f } }));
    EXPECT_FLOAT_EQ (meter.peak[0].load(), 0.8f);
    EXPECT_FLOAT_EQ (meter.sumSquares[0].load(), 0.89f);
    EXPECT_EQ (meter.count[0].load(), 2);

    meter.measureBlock (makeBuffer ({ { 0.3f }, { 0.3f } }));
    // The second block adds one sample of 0.3, which does not lower the peak. The exchange returns
    // 0.8 and resets it to zero.
    EXPECT_FLOAT_EQ (meter.peak[0].exchange (0.0f), 0.8f);
    EXPECT_EQ (meter.count[0].exchange (0), 3);

    meter.measureBlock (makeBuffer ({ { 0.3f }, { 0.3f } }));
    // After the reset, the peak reflects only the newest block.
    EXPECT_FLOAT_EQ (meter.peak[0].load(), 0.3f);
}

TEST (LevelMeterSource, ChannelCountRules)
{
    corvel::LevelMeterSource meter;
    EXPECT_EQ (meter.numChannels.load(), 2);

    meter.measureBlock (juce::AudioBuffer<float> (2, 0));            // empty block: nothing changes
    EXPECT_EQ (meter.numChannels.load(), 2);
    EXPECT_EQ (meter.count[0].load(), 0);

    // A mono block lowers the channel count to 1, and the unused second channel accumulates
    // nothing.
    meter.measureBlock (makeBuffer ({ { 0.25f } }));
    EXPECT_EQ (meter.numChannels.load(), 1);
    EXPECT_EQ (meter.count[1].load(), 0);

    // More than two channels are clamped to two, and the extra channels are ignored.
    meter.measureBlock (makeBuffer ({ { 0.1f }, { 0.2f }, { 0.9f } }));
    EXPECT_EQ (meter.numChannels.load(), 2);
    EXPECT_FLOAT_EQ (meter.peak[1].load(), 0.2f);                   // the third channel is not measured
}

TEST (LevelMeterSource, EveryReaderSeesEveryBlockAndClosingOneStarvesNoOther)
{
    corvel::LevelMeterSource meter;
    // Each of the two readers must get its own slot, so each sees every block independently.
    auto first = std::make_unique<corvel::LevelMeterSource::Reader> (meter);
    auto second = std::make_unique<corvel::LevelMeterSource::Reader> (meter);
    ASSERT_TRUE (first->hasOwnSlot());
    ASSERT_TRUE (second->hasOwnSlot());

    meter.measureBlock (makeBuffer ({ { 1.0f, -0.5f }, { 0.25f, 0.0f } }));

    for (auto* reader : { first.get(), second.get() })
    {
        // take reads and clears the reader's own slot for one channel. Here the sum of squares is
        // 1.0² + 0.5² = 1.25, and a second take returns a count of 0.
        const auto left = reader->take (0);
        EXPECT_EQ (left.count, 2);
        EXPECT_FLOAT_EQ (left.peak, 1.0f);
        EXPECT_FLOAT_EQ (left.sumSquares, 1.25f);
        EXPECT_FLOAT_EQ (reader->take (1).peak, 0.25f);
        EXPECT_EQ (reader->take (0).count, 0); // taken once
    }
    // No one has exchanged the shared atomics, so they still hold the block.
    EXPECT_EQ (meter.count[0].load(), 2); // the shared values still accumulate for plain readers

    meter.measureBlock (makeBuffer ({ { 0.5f } }));
    second.reset();
    meter.measureBlock (makeBuffer ({ { 0.75f } }));
    // The first reader sees both later blocks, 2 samples with peak max(0.5, 0.75). Closing the
    // second reader between those blocks must not divert anything from it.
    const auto left = first->take (0);
    EXPECT_EQ (left.count, 2);
    EXPECT_FLOAT_EQ (left.peak, 0.75f);

    // A reader opened later gets the freed slot, without what the closed reader left unread.
    corvel::LevelMeterSource::Reader third (meter);
    EXPECT_TRUE (third.hasOwnSlot());
    // A reused slot starts empty.
    EXPECT_EQ (third.take (0).count, 0);
}

TEST (LevelMeterSource, ReadersBeyondTheSlotsShareThePlainValues)
{
    corvel::LevelMeterSource meter;
    std::vector<std::unique_ptr<corvel::LevelMeterSource::Reader>> readers;
    // Opening maxReaders readers fills every slot.
    for (int i = 0; i < corvel::LevelMeterSource::maxReaders; ++i)
        readers.push_back (std::make_unique<corvel::LevelMeterSource::Reader> (meter));

    corvel::LevelMeterSource::Reader extra (meter);
    EXPECT_FALSE (extra.hasOwnSlot());

    meter.measureBlock (makeBuffer ({ { 0.5f } }));
    // A slotless reader takes from the shared atomics, so the exchange leaves the meter's own peak
    // at zero. It also reads the channel count, 1, from the mono block.
    EXPECT_FLOAT_EQ (extra.take (0).peak, 0.5f);
    EXPECT_FLOAT_EQ (meter.peak[0].load(), 0.0f);
    EXPECT_EQ (extra.numChannels(), 1);
}

TEST (LevelMeterSource, ConcurrentReadersEachCountEverySampleAndKeepTheClippingPeak)
{
    corvel::LevelMeterSource meter;
    corvel::LevelMeterSource::Reader first (meter), second (meter);
    // 20000 blocks of 16 samples on two channels. Each block carries a single 0.25 on the left,
    // except block 12345, whose single sample is a full-scale 1.0.
    constexpr int blocks = 20000, blockSize = 16, clippingBlock = 12345;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            // Only one sample per block is non-zero, yet the count must still include all 16.
            block.setSample (0, b % blockSize, b == clippingBlock ? 1.0f : 0.25f);
            meter.measureBlock (block);
        }
        done = true;
    });

    long counted[2] {};
    float peaks[2] {};
    const auto drain = [&]
    {
        auto index = 0;
        for (auto* reader : { &first, &second })
        {
            const auto r = reader->take (0);
            counted[index] += r.count;
            peaks[index] = std::max (peaks[index], r.peak);
            ++index;
        }
    };

    // Readers drain while the writer runs, and once more after join, so whatever the last blocks
    // left is also counted. That gives 320000 samples per reader.
    while (! done)
        drain();
    writer.join();
    drain();

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (counted[i], static_cast<long> (blocks) * blockSize) << i;
        // Each reader must keep the single 1.0 even though take may run concurrently with the
        // block that raised it.
        EXPECT_FLOAT_EQ (peaks[i], 1.0f) << i;
    }
}

TEST (AnalyzerFifo, WritesTheMonoMixOnlyWhileActiveAndDropsWhatDoesNotFit)
{
    auto fifo = std::make_unique<corvel::AnalyzerFifo>();
    // Inactive, the fifo must write nothing.
    fifo->push (makeBuffer ({ { 1.0f }, { 1.0f } }));
    EXPECT_EQ (fifo->fifo.getNumReady(), 0);

    fifo->active = true;
    // The mix averages the channels: (1 + -1) / 2 = 0 and (0.5 + 0) / 2 = 0.25.
    fifo->push (makeBuffer ({ { 1.0f, 0.5f }, { -1.0f, 0.0f } }));
    ASSERT_EQ (fifo->fifo.getNumReady(), 2);
    EXPECT_FLOAT_EQ (fifo->samples[0], 0.0f);
    EXPECT_FLOAT_EQ (fifo->samples[1], 0.25f);

    // Leave exactly 1000 free (the ring keeps one slot free), then push 4096.
    juce::AudioBuffer<float> filler (1, corvel::AnalyzerFifo::capacity - 1 - 2 - 1000);
    // Cleared, so the filler adds zeros only.
    filler.clear();
    fifo->push (filler);
    juce::AudioBuffer<float> ramp (1, 4096);
    for (int i = 0; i < 4096; ++i)
        ramp.setSample (0, i, (float) i);
    // Only the first 1000 ramp values, 0 to 999, fit. The remaining 3096 are dropped rather than
    // overwriting older data.
    fifo->push (ramp);

    EXPECT_EQ (fifo->fifo.getFreeSpace(), 0);
    int start1, size1, start2, size2;
    fifo->fifo.prepareToRead (fifo->fifo.getNumReady(), start1, size1, start2, size2);
    // The newest sample sits at the end of the second region if the ready range wraps, otherwise
    // at the end of the first.
    const auto last = size2 > 0 ? fifo->samples[start2 + size2 - 1] : fifo->samples[start1 + size1 - 1];
    EXPECT_FLOAT_EQ (last, 999.0f);
}

TEST (AnalyzerFifo, OneWriterOneReaderLoseNothingInOrder)
{
    auto fifo = std::make_unique<corvel::AnalyzerFifo>();
    fifo->active = true;
    constexpr int blocks = 2000, blockSize = 64;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        juce::AudioBuffer<float> block (1, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, (float) (b * blockSize + i));
            // The writer waits for room, so nothing is ever dropped and the test checks only the
            // order.
            while (fifo->fifo.getFreeSpace() < blockSize)
                std::this_thread::yield();
            fifo->push (block);
        }
        done = true;
    });

    auto expected = 0.0f;
    auto inOrder = true;
    // The reader keeps going until the writer is finished and the ring is empty. done is set only
    // after the last push, so nothing is left unread.
    while (! done || fifo->fifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        const auto ready = fifo->fifo.getNumReady();
        fifo->fifo.prepareToRead (ready, start1, size1, start2, size2);
        // Sample values count up from 0 to 127999. All of these are exact in float, so the
        // equality comparison is exact.
        for (int i = 0; i < size1; ++i) inOrder &= fifo->samples[start1 + i] == expected++;
        for (int i = 0; i < size2; ++i) inOrder &= fifo->samples[start2 + i] == expected++;
        fifo->fifo.finishedRead (size1 + size2);
    }
    writer.join();

    EXPECT_TRUE (inOrder);
    EXPECT_EQ (expected, (float) (blocks * blockSize));
}

TEST (AnalyzerFifo, FeedsWhileAnyReaderIsLeftAndOnlyTheNewestDrains)
{
    auto fifo = std::make_unique<corvel::AnalyzerFifo>();
    int older = 0, newer = 0;

    // Readers are identified by their pointers. Any registered reader makes the fifo active, and
    // only the most recently added remaining reader may claim the read side.
    fifo->addReader (&older);
    fifo->addReader (&newer);
    EXPECT_TRUE (fifo->active.load());
    EXPECT_FALSE (fifo->claimReadSide (&older));
    EXPECT_TRUE (fifo->claimReadSide (&newer));

    fifo->removeReader (&newer);
    EXPECT_TRUE (fifo->active.load());          // the other editor still reads
    EXPECT_TRUE (fifo->claimReadSide (&older)); // and takes the stream over

    fifo->removeReader (&older);
    EXPECT_FALSE (fifo->active.load());
    EXPECT_FALSE (fifo->claimReadSide (&older));

    // A remove with no matching registration must not push the count below zero. The next add must
    // bring it to exactly one.
    fifo->removeReader (&older);                // unmatched: the count stays at zero
    EXPECT_EQ (fifo->numReaders(), 0);
    fifo->addReader (&newer);
    EXPECT_TRUE (fifo->active.load());
    EXPECT_EQ (fifo->numReaders(), 1);
}
} // namespace
