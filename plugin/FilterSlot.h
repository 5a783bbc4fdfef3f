#pragma once

#include "plugin/CombDelayLine.h"
#include "plugin/FilterMath.h"
#include "plugin/FilterType.h"
#include "plugin/LadderFilter.h"
#include "plugin/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
/** The complete filter state of both channels for every filter type, with the drive stage that
    feeds the non-ladder types. The processor keeps two slots so that a type change can crossfade
    from the old filter to the new one. Runs at the oversampled rate; nothing allocates after `prepare`.

    Types are `FilterType` indices. The cutoff given to `setCoefficients` is the one the filter
    runs at: the caller applies `warpCutoff` first (per sample too while the cutoff glides).
*/
struct FilterSlot
{
    static constexpr int numChannels = 2;

    /** Sets the rates, sizes the comb memories for the longest delay at this rate and resets. */
    void prepare (double oversampledRate);

    /** Clears all signal state; coefficients and rates stay. */
    void reset() noexcept;

    /** One channel's coefficients for a type. `warpedCutoffHz` is `warpCutoff`'s result, resonance
        0..1, drive the linear drive gain. The comb takes its delay and feedback per sample instead.
    */
    void setCoefficients (int type, int channel, float warpedCutoffHz, float resonance, float drive) noexcept;

    /** Moves only the cutoff of coefficients that `setCoefficients` set for this type and channel,
        with the same resonance: the per-sample part of a glide, giving the same values as a full
        `setCoefficients` at that cutoff. `svfDamping` is `StateVariableFilter::dampingFor` of the
        resonance's Q. The comb has nothing to glide.
    */
    void glideCutoff (FilterType type, int channel, float warpedCutoffHz, float svfDamping) noexcept;

    /** One oversampled sample of one channel. The drive may glide per sample without new coefficients. */
    float processSample (int type, int channel, float x, float combDelaySamples, float combFeedback,
                         float drive) noexcept;

    /** The anti-aliased tanh drive stage of the non-ladder types; transparent at a drive of 1 or less. */
    float saturate (int channel, float x, float drive) noexcept;

    /** The ladder's drive-dependent share of the anti-aliased tanh. */
    static float ladderBlendFor (float drive) noexcept
    {
        return std::clamp ((drive - 1.0f) / adaaFullBlendDrive, 0.0f, 1.0f);
    }

    static constexpr float adaaFullBlendDrive = 0.41253757f;          // drive - 1 at 3 dB
    static constexpr float saturationFadeRate = 8.195482f;            // 1 / (drive - 1) at 1 dB
    static constexpr double saturatorRelativeStep = 0.00001;
    static constexpr float correctionScale = 2.0f;
    static constexpr float pi = 3.14159265358979f;
    static constexpr float maximumCutoffRatio = 0.49f;

    float lastInput[numChannels] {};
    double lastAntiderivative[numChannels] {};
    bool adaaCorrection = true;
    LadderFilter ladders[numChannels];
    StateVariableFilter svfs[numChannels];
    CombDelayLine combs[numChannels];
    double sampleRate = 176400.0;
    float ladderCompensation[numChannels] { 1.0f, 1.0f };   // resonance part of the ladder's cutoff shift
};

// Defined here so the block engine's per-sample loop can inline them.
inline void FilterSlot::glideCutoff (FilterType type, int channel, float warpedCutoffHz, float svfDamping) noexcept
{
    if (isLadderType (type))
    {
        auto& ladder = ladders[channel];
        const auto c = applyLadderCompensation (type, warpedCutoffHz, ladderCompensation[channel], sampleRate);
        const auto fs = static_cast<float> (ladder.sampleRate);
        ladder.g = prewarpOnePoleGain (pi * std::min (maximumCutoffRatio * fs, c) / fs);
    }
    else if (type != FilterType::comb)
    {
        svfs[channel].setCutoffAndDamping (warpedCutoffHz, svfDamping);
    }
}

[[gnu::always_inline]] inline float FilterSlot::processSample (int type, int channel, float x, float combDelaySamples, float combFeedback,
                                 float drive) noexcept
{
    if (isLadderType (type))
    {
        auto& ladder = ladders[channel];
        const auto ladderDrive = std::max (drive, 1.0f);

        // The drive mostly holds still; its blend (a division) only changes with it.
        if (ladderDrive != ladder.drive)
        {
            ladder.drive = ladderDrive;
            ladder.adaaBlend = ladderBlendFor (ladderDrive);
        }
        return ladder.processSample (x, type == toIndex (FilterType::hp24));
    }

    if (type == toIndex (FilterType::comb))
    {
        auto& comb = combs[channel];
        const auto r = comb.read (combDelaySamples);
        auto v = saturate (channel, x, drive) + combFeedback * r;

        // Keeps a non-finite value out of the loop memory, where it would circulate for good.
        if (! isFiniteSample (v))
            v = 0.0f;

        comb.write (v);
        return (1.0f - combFeedback) * v;   // unity gain at 0 Hz for any feedback below 1
    }

    return svfs[channel].processSample (saturate (channel, x, drive));
}

inline float FilterSlot::saturate (int channel, float x, float drive) noexcept
{
    if (drive <= 1.0f)
        return x;

    const auto u = drive * x;
    const auto F = logCosh (u);
    const auto previous = lastInput[channel];
    const auto du = static_cast<double> (u) - static_cast<double> (previous);
    const auto threshold = std::max (std::abs (static_cast<double> (u)), 1.0) * saturatorRelativeStep;

    auto y = std::abs (du) > threshold
                 ? static_cast<float> ((F - lastAntiderivative[channel]) / du)
                 : std::tanh (0.5f * (previous + u));

    if (adaaCorrection)
    {
        // First-order anti-aliasing averages over a sample, which at small levels reads as half a
        // sample of lag; this term restores the current input there and fades out as tanh bends.
        const auto m = std::max (std::abs (previous), std::abs (u));
        const auto m2 = (correctionScale * m) * (correctionScale * m);
        y += 0.5f * (u - previous) / (m2 * m2 + 1.0f);
    }

    lastInput[channel] = u;
    lastAntiderivative[channel] = F;

    // Fades the saturation in over the first dB of drive, so the knob has no step at 0 dB.
    const auto w = std::min ((drive - 1.0f) * saturationFadeRate, 1.0f);

    if (w >= 1.0f)
        return y / drive;

    return (y / drive - x) * w + x;
}
} // namespace zephra
