#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvel
{
/** Delays the input by the product's latency so that the dry signal lines up with the processed one.

    A power-of-two ring per channel; a change of delay either jumps or crossfades with a raised
    cosine from the old read position to the new one. A request that arrives during a crossfade
    waits and starts the moment the running one ends; a later request replaces the waiting one.
*/
class DryDelayLine
{
public:
    static constexpr int preparedSize = 131072;

    /** Sizes the ring for max(1, numChannels) channels and clears it. Allocates. */
    void prepare (int numChannels);

    /** Zeroes the ring (once: a clear ring is not zeroed again) and drops any crossfade and any
        pending request. The delay itself is kept.
    */
    void clear() noexcept;

    /** Moves to `samples` (clamped to the ring) over `fadeSamples`, or at once when that is not
        above 0. During a crossfade the request waits instead.
    */
    void setDelay (int samples, int fadeSamples) noexcept;

    /** Sets the delay at once, ending any crossfade and dropping any pending request. */
    void jumpTo (int samples) noexcept;

    /** Stores numSamples of the first numChannels channels of `input` and writes the delayed signal
        into `output`. Both buffers must hold at least numSamples samples.
    */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                  int numChannels, int numSamples) noexcept;

    int getSize() const noexcept { return size; }
    int getDelay() const noexcept { return delay; }
    int getPendingDelay() const noexcept { return pendingDelay; }
    int getFadeRemaining() const noexcept { return fadeRemaining; }
    bool isPrepared() const noexcept { return size > 1; }

private:
    int clampToRing (int samples) const noexcept { return juce::jlimit (0, size - 1, samples); }
    void processCrossfadingSample (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                   int numChannels, int sample) noexcept;
    void processSteady (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                        int numChannels, int startSample, int numSamples) noexcept;

    juce::AudioBuffer<float> ring;
    int size = 1;
    int writePosition = 0;
    int delay = 0;
    int previousDelay = 0;
    int fadeRemaining = 0;
    int fadeLength = 0;
    int pendingDelay = -1;
};
} // namespace corvel
