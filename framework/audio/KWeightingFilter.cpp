#include "framework/audio/KWeightingFilter.h"

#include <cmath>

namespace corvel
{
namespace
{
    // The published pre-filter expressed as analogue prototypes, so that it can be derived for any
    // sample rate and still reproduces the tabulated 48 kHz coefficients.
    constexpr double shelfPiF0 = 5284.078578647628;           // pi * 1681.974450955533 Hz
    constexpr double shelfGainDb = 3.999843853973347;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double shelfBandExponent = 0.4996667741545416;
    constexpr double highPassPiF0 = 119.8061151453059;        // pi * 38.13547087602444 Hz
    constexpr double highPassQ = 0.5003270373238773;

    double runStage (const KWeightingFilter::Coefficients& c, double (&state)[2], double x) noexcept
    {
        const auto y = c.b0 * x + state[0];
        state[0] = c.b1 * x - c.a1 * y + state[1];
        state[1] = c.b2 * x - c.a2 * y;
        return y;
    }
} // namespace

void KWeightingFilter::prepare (double sampleRate) noexcept
{
    {
        const auto k = std::tan (shelfPiF0 / sampleRate);
        const auto vh = std::pow (10.0, shelfGainDb / 20.0);
        const auto vb = std::pow (vh, shelfBandExponent);
        const auto a0 = 1.0 + k / shelfQ + k * k;

        shelf.b0 = (vh + vb * k / shelfQ + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / shelfQ + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / shelfQ + k * k) / a0;
    }

    {
        const auto k = std::tan (highPassPiF0 / sampleRate);
        const auto d = 1.0 + k / highPassQ + k * k;

        // The numerator is left unnormalised, as in the published filter: its gain offset is
        // part of the loudness scale's calibration.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / d;
        highPass.a2 = (1.0 - k / highPassQ + k * k) / d;
    }

    reset();
}

void KWeightingFilter::reset() noexcept
{
    for (int channel = 0; channel < maxChannels; ++channel)
    {
        shelfState[channel][0] = shelfState[channel][1] = 0.0;
        highPassState[channel][0] = highPassState[channel][1] = 0.0;
    }
}

bool KWeightingFilter::hasFiniteState() const noexcept
{
    for (int channel = 0; channel < maxChannels; ++channel)
        for (int k = 0; k < 2; ++k)
            if (! std::isfinite (shelfState[channel][k]) || ! std::isfinite (highPassState[channel][k]))
                return false;

    return true;
}

double KWeightingFilter::processSample (int channel, double x) noexcept
{
    return runStage (highPass, highPassState[channel], runStage (shelf, shelfState[channel], x));
}
} // namespace corvel
