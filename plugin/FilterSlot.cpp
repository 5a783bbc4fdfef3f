#include "plugin/FilterSlot.h"

#include "plugin/FilterMath.h"
#include "plugin/FilterType.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
    constexpr float pi = 3.14159265358979f;
    constexpr float maximumCutoffRatio = 0.49f;

    constexpr float ladderMaximumFeedback = 4.0f * 1.02f;     // a little past self-oscillation
    constexpr float kneeStartFeedback = 3.6f;
    constexpr float kneeFeedbackRange = ladderMaximumFeedback - kneeStartFeedback;
    constexpr float kneeOpenThreshold = 4.0f;
    constexpr float kneeThresholdDrop = 3.75f;                 // down to 0.25 at full feedback

    constexpr float adaaFullBlendDrive = 0.41253757f;          // drive - 1 at 3 dB
    constexpr float saturationFadeRate = 8.195482f;            // 1 / (drive - 1) at 1 dB
    constexpr double saturatorRelativeStep = 0.00001;
    constexpr float correctionScale = 2.0f;

    float ladderBlendFor (float drive) noexcept
    {
        return std::clamp ((drive - 1.0f) / adaaFullBlendDrive, 0.0f, 1.0f);
    }

    bool isFinite (float value) noexcept { return value - value == 0.0f; }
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

    reset();
}

void FilterSlot::reset() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        lastInput[ch] = 0.0f;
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
            ladder.g = prewarpOnePoleGain (pi * std::min (maximumCutoffRatio * fs, c) / fs);
            ladder.k = std::clamp (resonance, 0.0f, 1.0f) * ladderMaximumFeedback;
            ladder.kneeThreshold = kneeOpenThreshold
                                 - kneeThresholdDrop * std::clamp ((ladder.k - kneeStartFeedback) / kneeFeedbackRange, 0.0f, 1.0f);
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

        default:
            break;
    }
}

float FilterSlot::processSample (int type, int channel, float x, float combDelaySamples, float combFeedback,
                                 float drive) noexcept
{
    if (isLadderType (type))
    {
        auto& ladder = ladders[channel];
        ladder.drive = std::max (drive, 1.0f);
        ladder.adaaBlend = ladderBlendFor (ladder.drive);
        return ladder.processSample (x, type == toIndex (FilterType::hp24));
    }

    if (type == toIndex (FilterType::comb))
    {
        auto& comb = combs[channel];
        const auto r = comb.read (combDelaySamples);
        auto v = saturate (channel, x, drive) + combFeedback * r;

        // Keeps a non-finite value out of the loop memory, where it would circulate for good.
        if (! isFinite (v))
            v = 0.0f;

        comb.write (v);
        return (1.0f - combFeedback) * v;   // unity gain at 0 Hz for any feedback below 1
    }

    return svfs[channel].processSample (saturate (channel, x, drive));
}

float FilterSlot::saturate (int channel, float x, float drive) noexcept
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
