#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace corvel
{
/** Single-producer single-consumer ring of mono samples through which the audio thread feeds a
    spectrum display. The writer uses only the write side of `fifo`, the reader only the read side;
    samples that do not fit are dropped, so unread samples are never overwritten.
*/
struct AnalyzerFifo
{
    static constexpr int capacity = 32768;

    juce::AbstractFifo fifo { capacity };
    float samples[capacity] {};
    std::atomic<bool> active { false };       // set by the reader while it wants samples
    std::atomic<double> sampleRate { 44100.0 };

    AnalyzerFifo() = default;
    AnalyzerFifo (const AnalyzerFifo&) = delete;
    AnalyzerFifo& operator= (const AnalyzerFifo&) = delete;

    /** Audio thread: appends the block's mono mix (average of its first two channels) while active. */
    void push (const juce::AudioBuffer<float>& buffer) noexcept;

private:
    void writeAverage (const juce::AudioBuffer<float>& buffer, int channels, int sourceStart,
                       int destinationStart, int numToWrite) noexcept;
};
} // namespace corvel
