/*
 * Folds each audio block into the per-channel peak, sum of squares and sample count held in
 * LevelMeterSource's atomics. The block is first measured into local totals, then each total is
 * published once. Peaks are published with a compare-exchange that only raises, and sums with a
 * compare-exchange add.
 */
#include "framework/LevelMeterSource.h"

#include <cmath>

namespace corvel
{
namespace
{
    void raiseTo (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load (std::memory_order_relaxed);

        // The loop stops once the stored value is at least value, so a larger concurrent peak is
        // kept. A failed exchange reloads current and retries.
        while (current < value && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
        {
        }
    }

    void addTo (std::atomic<float>& target, float value) noexcept
    {
        auto current = target.load (std::memory_order_relaxed);

        // A failed exchange refreshes current, so the sum is recomputed from the latest stored
        // value and no addition is lost.
        while (! target.compare_exchange_weak (current, current + value, std::memory_order_relaxed))
        {
        }
    }
} // namespace

void LevelMeterSource::measureBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Extra channels are ignored: a 6-channel buffer measures only channels 0 and 1.
    const auto channels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const auto numSamples = buffer.getNumSamples();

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
            // Takes magnitude, so a sample of -0.8 raises the peak to 0.8.
            blockPeak = std::max (blockPeak, std::abs (x));
            blockSum += x * x;
        }

        raiseTo (peak[channel], blockPeak);
        addTo (sumSquares[channel], blockSum);
        count[channel].fetch_add (numSamples, std::memory_order_relaxed);
    }

    numChannels.store (channels, std::memory_order_relaxed);
}
} // namespace corvel
