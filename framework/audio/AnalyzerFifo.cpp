/*
 * Feeds a mono mix from the audio thread to display readers registered on the message thread. The
 * active flag, set on the first addReader and cleared when the count falls to zero, decides
 * whether push writes at all.
 */
#include "framework/audio/AnalyzerFifo.h"

namespace corvel
{
void AnalyzerFifo::push (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Acquire pairs with the release stores in addReader and removeReader.
    if (! active.load (std::memory_order_acquire))
        return;

    const auto channels = juce::jmin (buffer.getNumChannels(), 2);

    if (channels == 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // When the ring is nearly full, fewer samples are granted: with 100 free and a 512-sample
    // block, size1 + size2 is 100 and the other 412 are dropped.
    fifo.prepareToWrite (buffer.getNumSamples(), start1, size1, start2, size2);

    writeAverage (buffer, channels, 0, start1, size1);
    // The second region continues the source where the first stopped, at size1.
    writeAverage (buffer, channels, size1, start2, size2);

    fifo.finishedWrite (size1 + size2);
}

void AnalyzerFifo::writeAverage (const juce::AudioBuffer<float>& buffer, int channels, int sourceStart,
                                 int destinationStart, int numToWrite) noexcept
{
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

namespace corvel
{
// The newest reader takes the read side over, even from a current owner.
void AnalyzerFifo::addReader (const void* reader) noexcept
{
    readers.fetch_add (1, std::memory_order_relaxed);
    readOwner.store (reader, std::memory_order_relaxed);
    active.store (true, std::memory_order_release);
}

void AnalyzerFifo::removeReader (const void* reader) noexcept
{
    if (readOwner.load (std::memory_order_relaxed) == reader)
        readOwner.store (nullptr, std::memory_order_relaxed);

    // An unmatched removal must not leave the count negative and the feed stuck off for the others.
    const auto left = juce::jmax (0, readers.load (std::memory_order_relaxed) - 1);
    readers.store (left, std::memory_order_relaxed);

    if (left == 0)
        active.store (false, std::memory_order_release);
}

// Fails when nobody is registered; a free read side goes to the reader that asks.
bool AnalyzerFifo::claimReadSide (const void* reader) noexcept
{
    if (reader == nullptr || readers.load (std::memory_order_relaxed) == 0)
        return false;

    const auto* owner = readOwner.load (std::memory_order_relaxed);

    if (owner == nullptr)
    {
        readOwner.store (reader, std::memory_order_relaxed);
        return true;
    }

    return owner == reader;
}
} // namespace corvel
