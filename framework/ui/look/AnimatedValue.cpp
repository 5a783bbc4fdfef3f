/*
 * Moves animation values toward their targets by the time a frame took, and measures that time
 * from display refresh timestamps.
 */
#include "framework/ui/look/AnimatedValue.h"

#include <algorithm>
#include <cmath>

namespace corvel
{
namespace
{
constexpr float settledGap = 0.0001f;
constexpr double firstFrameSeconds = 1.0 / 60.0;
constexpr double longestFrameSeconds = 0.1;
} // namespace

bool AnimatedValue::advance (double dt) noexcept
{
    // A settled value costs one comparison per frame and never asks for a repaint.
    if (current == target)
        return false;

    // At dt 1/60 s and timeMs 80, k is about 0.81, so current covers about 19% of the remaining
    // gap.
    const auto k = std::exp (-static_cast<float> (dt) * 1000.0f / timeMs);
    current += (target - current) * (1.0f - k);

    // The value snaps to the target so the next frame takes the early return.
    if (std::abs (target - current) < settledGap)
        current = target;

    return true;
}

double frameDelta (double& lastFrameTime, double now) noexcept
{
    double dt = firstFrameSeconds;

    if (lastFrameTime > 0.0)
    {
        const auto elapsed = now - lastFrameTime;
        dt = elapsed < 0.0 ? 0.0 : std::min (elapsed, longestFrameSeconds);
    }

    lastFrameTime = now;
    return dt;
}
} // namespace corvel
