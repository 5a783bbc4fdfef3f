/*
 * Drives channel 0 of a FilterSlot with fixed settings so tests can measure it. The constructor
 * prepares the slot, sets coefficients from the warped cutoff and derives the comb delay and
 * feedback. Every later process call reuses these values, and the slot keeps its state from call
 * to call, so gainDb carries on from whatever was processed before it.
 */
#pragma once

// Drives a FilterSlot the way the block engine does, for measurements in the tests.

#include "plugin/FilterMath.h"
#include "plugin/FilterSlot.h"

#include <cmath>
#include <vector>

namespace zephra::probe
{
constexpr double pi = 3.141592653589793;

struct SlotRunner
{
    SlotRunner (int filterType, double oversampledRate, float cutoffHz, float resonance, float driveGain = 1.0f)
        : type (filterType), rate (oversampledRate), drive (driveGain)
    {
        slot.prepare (rate);
        slot.setCoefficients (type, 0, warpCutoff (type, cutoffHz, rate), resonance, drive);
        // Delay of one period of the cutoff, in samples, with the cutoff capped at 0.45 × 0.25 of
        // the rate; at 192000 Hz and 1000 Hz the cap is 21600 Hz and the delay 192 samples.
        combDelay = static_cast<float> (rate / std::min (0.45 * 0.25 * rate, static_cast<double> (cutoffHz)));
        combFeedback = 0.97f * resonance;
    }

    float process (float x) noexcept
    {
        return slot.processSample (type, 0, x, combDelay, combFeedback, drive);
    }

    /** Gain of the filter at `freqHz`, measured from a settled sine by correlation over a whole
        number of periods.
    */
    double gainDb (double freqHz, double amplitude = 0.01, double settleSeconds = 0.6)
    {
        const auto settle = static_cast<int> (settleSeconds * rate);
        // About 0.2 s of whole periods: at 1000 Hz and 192000 Hz, 200 cycles and 38400 samples.
        const auto cycles = std::ceil (0.2 * freqHz);
        const auto length = static_cast<int> (std::lround (cycles * rate / freqHz));
        const auto w = 2.0 * pi * freqHz / rate;

        for (int n = 0; n < settle; ++n)
            process (static_cast<float> (amplitude * std::sin (w * n)));

        double inPhase = 0.0, quadrature = 0.0;

        for (int n = settle; n < settle + length; ++n)
        {
            const auto y = static_cast<double> (process (static_cast<float> (amplitude * std::sin (w * n))));
            inPhase += y * std::sin (w * n);
            quadrature += y * std::cos (w * n);
        }

        // A sine of gain g correlated over N samples sums to g·A·N/2, so multiplying by 2 and
        // dividing by N and A recovers g.
        const auto magnitude = 2.0 * std::hypot (inPhase, quadrature) / length / amplitude;
        return 20.0 * std::log10 (magnitude);
    }

    int type;
    double rate;
    float drive;
    float combDelay = 0.0f;
    float combFeedback = 0.0f;
    FilterSlot slot;
};

inline double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }
} // namespace zephra::probe
