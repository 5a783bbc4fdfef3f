#include "plugin/ui/LfoWave.h"

#include "plugin/ZephraParameters.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
constexpr float twoPi = 6.2831853f;
constexpr float edgeInset = 6.0f;        // the wave starts and ends this far inside the well
constexpr float verticalInset = 8.0f;    // keeps the peaks off the rim
constexpr double jumpThreshold = 0.25;   // cycles: a bigger difference is a jump, not drift
constexpr double pullPerSecond = 6.0;
constexpr double drawnCycles = 2.0;

double wrap (double value, double period) noexcept
{
    const auto r = std::fmod (value, period);
    return r < 0.0 ? r + period : r;
}
} // namespace

float LfoWave::shapeValue (int shape, float p, int cycle) noexcept
{
    switch (shape)
    {
        case toIndex (LfoShape::sine):     return std::sin (twoPi * p);
        case toIndex (LfoShape::triangle): return 1.0f - 4.0f * std::abs (p - 0.5f);
        case toIndex (LfoShape::sawUp):    return 2.0f * p - 1.0f;
        case toIndex (LfoShape::sawDown):  return 1.0f - 2.0f * p;
        case toIndex (LfoShape::square):   return p < 0.5f ? 1.0f : -1.0f;
        case toIndex (LfoShape::random):   return randomSteps[std::clamp (cycle, 0, 1)];
        default:                           return 0.0f;
    }
}

juce::Point<float> LfoWave::pointAt (float t) const noexcept
{
    const auto x = well.getX() + edgeInset + (well.getWidth() - 2.0f * edgeInset) * t;
    const auto u = static_cast<float> (drawnCycles) * t;
    const auto cycle = std::floor (u);
    auto v = shapeValue (shape, u - cycle, static_cast<int> (cycle));

    if (depth < 0.0f)
        v = -v;

    const auto half = well.getHeight() / 2.0f;
    return { x, well.getY() + half - (half - verticalInset) * v };
}

double followLfoPhase (double shownPhase, float livePhase, float liveRateHz, double dt) noexcept
{
    auto p = wrap (shownPhase, drawnCycles) + static_cast<double> (liveRateHz) * dt;
    auto d = static_cast<double> (livePhase) - (p - std::floor (p));
    d -= std::round (d);   // std::round takes halves away from zero

    if (std::abs (d) > jumpThreshold)
        p += d;
    else
        p += d * std::min (pullPerSecond * dt, 1.0);

    // A broken live value must not leave the dot stuck on NaN for good.
    return std::isfinite (p) ? wrap (p, drawnCycles) : 0.0;
}
} // namespace zephra
