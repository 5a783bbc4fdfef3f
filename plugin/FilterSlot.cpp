/*
 * Holds per-channel ladder, state-variable and comb filters for one slot and turns a type, warped
 * cutoff, resonance and drive into each filter's coefficients. prepare must run first with the
 * oversampled rate: it sizes the comb memory and sets each filter's rate, which setCoefficients
 * later reads. reset clears every channel's filter state and the anti-aliasing history.
 */
#include "plugin/FilterSlot.h"

#include "plugin/FilterMath.h"
#include "plugin/FilterType.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
    constexpr float ladderMaximumFeedback = 4.0f * 1.02f;     // a little past self-oscillation
    constexpr float kneeStartFeedback = 3.6f;
    constexpr float kneeFeedbackRange = ladderMaximumFeedback - kneeStartFeedback;
    constexpr float kneeOpenThreshold = 4.0f;
    // The ladder's knee threshold stays at 4 until k passes 3.6, then falls linearly to 0.25 at
    // full feedback 4.08; resonance 90 % gives k = 3.672 and a threshold of about 3.44.
    constexpr float kneeThresholdDrop = 3.75f;                 // down to 0.25 at full feedback
}

void FilterSlot::prepare (double oversampledRate)
{
    sampleRate = oversampledRate;

    for (auto& ladder : ladders)
    {
        ladder.sampleRate = oversampledRate;
        ladder.reset();
    }

    for (auto& svf : svfs)
    {
        svf.sampleRate = oversampledRate;
        svf.reset();
    }

    const auto combSize = CombDelayLine::sizeFor (oversampledRate);

    for (auto& comb : combs)
        comb.prepare (combSize);

    // Besides the filters, reset also clears lastInput and lastAntiderivative, which the loops
    // above leave alone.
    reset();
}

void FilterSlot::reset() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        lastInput[ch] = 0.0f;
        // logCosh(0) is exactly 0, the antiderivative at the zeroed last input, so the first
        // difference after a reset starts from a matching pair.
        lastAntiderivative[ch] = logCosh (0.0f);
        ladders[ch].reset();
        svfs[ch].reset();
        combs[ch].reset();
    }
}

void FilterSlot::setCoefficients (int type, int channel, float warpedCutoffHz, float resonance, float drive) noexcept
{
    const auto q = resonanceToQ (resonance);

    switch (type)
    {
        case toIndex (FilterType::lp24):
        case toIndex (FilterType::hp24):
        {
            auto& ladder = ladders[channel];
            const auto c = compensateLadderCutoff (type, warpedCutoffHz, resonance, sampleRate);
            const auto fs = static_cast<float> (ladder.sampleRate);
            // The compensated cutoff is capped at maximumCutoffRatio of the ladder's own rate
            // before the prewarp.
            ladder.g = prewarpOnePoleGain (pi * std::min (maximumCutoffRatio * fs, c) / fs);
            ladderCompensation[channel] = ladderCompensationFactor (resonance);
            ladder.k = std::clamp (resonance, 0.0f, 1.0f) * ladderMaximumFeedback;
            ladder.kneeThreshold = kneeOpenThreshold
                                 - kneeThresholdDrop * std::clamp ((ladder.k - kneeStartFeedback) / kneeFeedbackRange, 0.0f, 1.0f);
            // Drive below 1 is raised to 1, and the anti-aliasing blend is derived from that
            // clamped drive.
            ladder.drive = std::max (drive, 1.0f);
            ladder.adaaBlend = ladderBlendFor (ladder.drive);
            break;
        }

        case toIndex (FilterType::lp12):
            svfs[channel].setCoefficients (StateVariableFilter::Mode::lowPass, warpedCutoffHz, q);
            break;

        case toIndex (FilterType::hp12):
            svfs[channel].setCoefficients (StateVariableFilter::Mode::highPass, warpedCutoffHz, q);
            break;

        case toIndex (FilterType::band):
        case toIndex (FilterType::notch):
        {
            // The band-pass output scaled by 1 / Q has 0 dB at its centre; the notch subtracts it.
            auto& svf = svfs[channel];
            svf.setCoreCoefficients (warpedCutoffHz, q);
            const auto kq = StateVariableFilter::dampingFor (q);
            const auto isBand = type == toIndex (FilterType::band);
            svf.m0 = isBand ? 0.0f : 1.0f;
            svf.m1 = isBand ? kq : -kq;
            svf.m2 = 0.0f;
            break;
        }

        // The comb and any unlisted index set nothing here.
        default:
            break;
    }
}

} // namespace zephra
