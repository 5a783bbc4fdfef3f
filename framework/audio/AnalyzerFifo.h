#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace corvel
{
/** Single-producer single-consumer ring of mono samples through which the audio thread feeds a
    spectrum display. The writer uses only the write side of `fifo`, the reader only the read side;
    samples that do not fit are dropped, so unread samples are never overwritten.

    A host may open two editors on one processor, so several displays can register as readers. The
    writer feeds while at least one is registered, and only one of them, the most recently registered,
    drains the ring: two readers taking turns would each see a stream with holes in it. When the owner
    leaves, the next reader that asks takes the read side over.
*/
struct AnalyzerFifo
{
    static constexpr int capacity = 32768;

    juce::AbstractFifo fifo { capacity };
    float samples[capacity] {};
    std::atomic<bool> active { false };       // read by the writer: some reader wants samples
    std::atomic<double> sampleRate { 44100.0 };

    AnalyzerFifo() = default;
    AnalyzerFifo (const AnalyzerFifo&) = delete;
    AnalyzerFifo& operator= (const AnalyzerFifo&) = delete;

    /** Audio thread: appends the block's mono mix (average of its first two channels) while active. */
    void push (const juce::AudioBuffer<float>& buffer) noexcept;

    // Reader side, message thread only. A reader is identified by its address; each addReader is
    // matched by one removeReader.

    /** Registers a reader, which takes the read side over, and switches the feed on. */
    void addReader (const void* reader) noexcept;

    /** Unregisters a reader; the feed stops once no reader is left. */
    void removeReader (const void* reader) noexcept;

    /** Whether this reader may drain now. A registered reader takes over a read side that nobody owns. */
    bool claimReadSide (const void* reader) noexcept;

    int numReaders() const noexcept { return readers.load (std::memory_order_relaxed); }

private:
    void writeAverage (const juce::AudioBuffer<float>& buffer, int channels, int sourceStart,
                       int destinationStart, int numToWrite) noexcept;

    std::atomic<int> readers { 0 };
    std::atomic<const void*> readOwner { nullptr };
};
} // namespace corvel
