/*
 * Evaluates LFO shapes at a phase in 0..1 and derives a synced rate and phase from the host tempo;
 * every function here is stateless.
 */
#include "plugin/Lfo.h"

#include "plugin/ZephraParameters.h"

#include <algorithm>
#include <cmath>

namespace zephra::lfo
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr double slowestTempo = 20.0;
}

float shapeValue (LfoShape shape, float phase, float randomValue) noexcept
{
    switch (shape)
    {
        case LfoShape::sine:     return std::sin (twoPi * phase);
        case LfoShape::triangle: return 1.0f - 4.0f * std::abs (phase - 0.5f);
        case LfoShape::sawUp:    return 2.0f * phase - 1.0f;
        case LfoShape::sawDown:  return 1.0f - 2.0f * phase;
        case LfoShape::square:   return phase < 0.5f ? 1.0f : -1.0f;
        case LfoShape::random:   return randomValue;
        default:                           return 0.0f;
    }
}

double syncedRateHz (double bpm, double beats) noexcept
{
    // The period in ms is beats x 60000 / bpm: 1 beat at 120 BPM is 500 ms, which gives 2 Hz.
    return 1000.0 / (beats * 60000.0 / std::max (bpm, slowestTempo));
}

double syncedPhase (double ppq, double bpm, int offset, double sampleRate, double beats) noexcept
{
    // Samples become beats through bpm / (60 x sampleRate) and are added to ppq; for example, 2.5
    // beats over a 2-beat cycle wraps to 0.25.
    return wrap ((offset * bpm / (60.0 * sampleRate) + ppq) / beats);
}

double wrap (double v) noexcept
{
    return v - std::floor (v);
}
} // namespace zephra::lfo
