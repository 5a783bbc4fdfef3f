/*
 * Accumulates each audio block's per-channel peak, sum of squares and sample count into lock-free
 * atomics, both into the shared values and into every slot a Reader has claimed, so each reader
 * drains its own copy with take(). A Reader claims the first free slot in its constructor and
 * frees it in its destructor. When no slot is free it drains the shared values instead. The audio
 * thread only raises or adds, and readers only exchange values with zero.
 */
#include "framework/audio/LevelMeterSource.h"

#include <cmath>

namespace corvel
{
namespace
{
    // A compare-exchange loop that stops once the stored peak is already at least `value`: a
    // stored 0.9 against 0.8 stores nothing, while 0.5 against 0.8 stores 0.8. A failed exchange
    // reloads `current`, so a take() that zeroed the peak meanwhile gets this value written over
    // its zero.
    void raiseTo (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load (std::memory_order_relaxed);

        while (current < value && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
        {
        }
    }

    // A float addition done as a compare-exchange loop. A failed attempt refreshes `current`, so a
    // concurrent exchange with 0 by take() is never overwritten with the stale sum, and this
    // block's energy lands on top of the zero instead.
    void addTo (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load (std::memory_order_relaxed);

        while (! target.compare_exchange_weak (current, current + value, std::memory_order_relaxed))
        {
        }
    }

    // The three updates are separate atomics, applied in this order, and not one joint step.
    void accumulate (std::atomic<float>& peak, std::atomic<float>& sumSquares, std::atomic<int>& count,
                     float blockPeak, float blockSum, int numSamples) noexcept
    {
        raiseTo (peak, blockPeak);
        addTo (sumSquares, blockSum);
        count.fetch_add (numSamples, std::memory_order_relaxed);
    }
} // namespace

void LevelMeterSource::measureBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Channels beyond the second are ignored.
    const auto channels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const auto numSamples = buffer.getNumSamples();

    // Returning here also leaves numChannels as it was.
    if (numSamples == 0)
        return;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        auto blockPeak = 0.0f;
        auto blockSum = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            blockPeak = std::max (blockPeak, std::abs (x));
            blockSum += x * x;
        }

        accumulate (peak[channel], sumSquares[channel], count[channel], blockPeak, blockSum, numSamples);

        // Only claimed slots receive the block; a free slot keeps whatever it held until the next
        // claim clears it.
        for (auto& s : slots)
            if (s.claimed.load (std::memory_order_acquire))
                accumulate (s.peak[channel], s.sumSquares[channel], s.count[channel], blockPeak, blockSum,
                            numSamples);
    }

    numChannels.store (channels, std::memory_order_relaxed);
}

// Claims the first slot whose flag can be switched from false to true. If all maxReaders slots are
// taken, `slot` stays -1 and take() reads the shared values.
LevelMeterSource::Reader::Reader (LevelMeterSource& meterSource) noexcept : source (meterSource)
{
    for (int i = 0; i < maxReaders; ++i)
    {
        auto& s = source.slots[i];
        auto expected = false;

        if (s.claimed.compare_exchange_strong (expected, true, std::memory_order_acq_rel))
        {
            // What a previous owner left unread is not this reader's.
            for (int channel = 0; channel < maxChannels; ++channel)
            {
                s.count[channel].store (0, std::memory_order_relaxed);
                s.peak[channel].store (0.0f, std::memory_order_relaxed);
                s.sumSquares[channel].store (0.0f, std::memory_order_relaxed);
            }

            slot = i;
            return;
        }
    }
}

// Only a reader that won a slot gives it back, which lets a later Reader claim it.
LevelMeterSource::Reader::~Reader()
{
    if (slot >= 0)
        source.slots[slot].claimed.store (false, std::memory_order_release);
}

LevelMeterSource::Reading LevelMeterSource::Reader::take (int channel) noexcept
{
    // Out-of-range channels are clamped rather than refused: 5 reads channel 1, and -1 reads
    // channel 0.
    const auto c = juce::jlimit (0, maxChannels - 1, channel);
    auto& countValue = slot >= 0 ? source.slots[slot].count[c] : source.count[c];
    auto& peakValue = slot >= 0 ? source.slots[slot].peak[c] : source.peak[c];
    auto& sumValue = slot >= 0 ? source.slots[slot].sumSquares[c] : source.sumSquares[c];

    Reading reading;
    // Each exchange returns the total since the previous take and restarts it at zero.
    reading.count = countValue.exchange (0, std::memory_order_relaxed);
    reading.peak = peakValue.exchange (0.0f, std::memory_order_relaxed);
    reading.sumSquares = sumValue.exchange (0.0f, std::memory_order_relaxed);
    return reading;
}
} // namespace corvel
