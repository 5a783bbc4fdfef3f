/*
 * Mixes each audio block down to mono and writes it into the ring, doing no work while no reader
 * has set `active`.
 */
#include "framework/AnalyzerFifo.h"

namespace corvel
{
void AnalyzerFifo::push (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (! active.load (std::memory_order_acquire))
        return;

    const auto channels = juce::jmin (buffer.getNumChannels(), 2);

    if (channels == 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // When the ring wraps, the grant comes in two regions; it may be smaller than the block, and
    // the unwritten remainder is dropped.
    fifo.prepareToWrite (buffer.getNumSamples(), start1, size1, start2, size2);

    writeAverage (buffer, channels, 0, start1, size1);
    // The source starts at size1, so the second region continues where the first ended.
    writeAverage (buffer, channels, size1, start2, size2);

    fifo.finishedWrite (size1 + size2);
}

void AnalyzerFifo::writeAverage (const juce::AudioBuffer<float>& buffer, int channels, int sourceStart,
                                 int destinationStart, int numToWrite) noexcept
{
    // One channel gives a scale of 1, two give 0.5.
    const auto scale = 1.0f / (float) channels;

    for (int k = 0; k < numToWrite; ++k)
    {
        auto sum = 0.0f;

        for (int channel = 0; channel < channels; ++channel)
            sum += buffer.getSample (channel, sourceStart + k);

        samples[destinationStart + k] = sum * scale;
    }
}
} // namespace corvel
