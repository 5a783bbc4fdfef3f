#pragma once

#include "framework/audio/KWeightingFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace corvel
{
/** Levels the processed signal to the loudness of the dry signal, for comparisons at equal loudness.

    Both signals are K-weighted and their energies compared over the same sliding window of the last
    thirty 100 ms blocks; the gain follows the ratio with a 1.5 s time constant. Switched off, the
    gain glides back to unity and the matcher then leaves the signal untouched.
*/
class LoudnessMatcher
{
public:
    static constexpr int historyLength = 30;            // 3 s of 100 ms blocks
    static constexpr int blocksBeforeMatching = 5;      // the first estimate after half a second
    static constexpr double gateMeanSquare = 1.1724653045822956e-7;   // 10^-6.9309: -70 LUFS
    static constexpr float gainLimitDb = 24.0f;

    /** Prepares both filters and the block length for the sample rate and returns to unity gain. */
    void prepare (double sampleRate) noexcept;

    /** Clears the measurement; the gains are kept. */
    void reset() noexcept;

    /** Audio thread, once per processed block: measures both signals and, while enabled (or while
        the gain is still gliding back to unity), scales up to two channels of `processed`.
        While `processed` is not heard (the dry side of a bypass compare) the gain takes each new
        estimate at once instead of gliding there, so the processed side returns matched.
    */
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed, int numChannels,
                  int numSamples, bool enabled, bool processedHeard = true) noexcept;

    double getCurrentGain() const noexcept { return currentGain; }
    double getTargetGain() const noexcept { return targetGain; }
    int getBlockSize() const noexcept { return blockSize; }

    /** `currentGain` in decibels, for the editor. */
    std::atomic<float> gainDb { 0.0f };

private:
    void finishBlock() noexcept;

    KWeightingFilter referenceFilter;
    KWeightingFilter processedFilter;
    int blockSize = 4800;
    int blockCount = 0;
    double referenceEnergy = 0.0, processedEnergy = 0.0;
    double referenceHistory[historyLength] {};
    double processedHistory[historyLength] {};
    int historyPosition = 0;
    int historyFilled = 0;
    bool active = false;
    double currentGain = 1.0;
    double targetGain = 1.0;
    double smoothing = 0.00001;
};
} // namespace corvel
