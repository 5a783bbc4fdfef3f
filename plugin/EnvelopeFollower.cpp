/*
 * Turns attack and release times in ms into one-pole coefficients and maps the followed linear
 * level onto a 0..1 scale. The coefficients use sampleRate as it stands when setTimes runs, so a
 * new rate needs another setTimes call.
 */
#include "plugin/EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
    constexpr float floorDb = -120.0f;
    constexpr float rangeDb = 48.0f;   // the span from no effect to full effect

    float coefficientFor (float ms, double sampleRate) noexcept
    {
        if (! (ms > 0.0f))
            return 0.0f;

        // Example: 5 ms at 44.1 kHz gives exp(-1 / 220.5), about 0.9955.
        return std::exp (-1.0f / (ms * 0.001f * static_cast<float> (sampleRate)));
    }
}

void EnvelopeFollower::setTimes (float newAttackMs, float newReleaseMs) noexcept
{
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    attackCoeff = coefficientFor (attackMs, sampleRate);
    releaseCoeff = coefficientFor (releaseMs, sampleRate);
}

float EnvelopeFollower::unitLevel() const noexcept
{
    const auto db = level > 0.0f ? std::max (20.0f * std::log10 (level), floorDb) : floorDb;
    return std::clamp ((db + rangeDb) / rangeDb, 0.0f, 1.0f);
}
} // namespace zephra
