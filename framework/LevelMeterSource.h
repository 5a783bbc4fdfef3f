#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace corvel
{
/** Per-channel level measurements that the audio thread accumulates until a reader takes them.

    The writer only ever raises `peak` and adds to `sumSquares` and `count`; the reader takes each
    value by exchanging it with 0, so every sample's contribution is seen by exactly one read and a
    concurrent reset is never overwritten with a smaller peak.
*/
struct LevelMeterSource
{
    static constexpr int maxChannels = 2;

    std::atomic<float> peak[maxChannels] {};
    std::atomic<float> sumSquares[maxChannels] {};
    std::atomic<int> count[maxChannels] {};
    std::atomic<int> numChannels { maxChannels };

    LevelMeterSource() = default;
    LevelMeterSource (const LevelMeterSource&) = delete;
    LevelMeterSource& operator= (const LevelMeterSource&) = delete;

    /** Audio thread: adds one block's first two channels. An empty block changes nothing. */
    void measureBlock (const juce::AudioBuffer<float>& buffer) noexcept;
};
} // namespace corvel
