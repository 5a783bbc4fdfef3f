#pragma once

namespace corvel
{
/** A one-pole animation value, advanced once per display frame by the elapsed time. Owners write `target` (and
    `current` as well to jump without animating); only advance() moves `current`.
*/
struct AnimatedValue
{
    float current = 0.0f;
    float target = 0.0f;
    float timeMs = 80.0f;

    /** Moves current toward target over dt seconds; answers whether the owner must repaint. */
    bool advance (double dt) noexcept;
};

/** The elapsed time of a display frame from its refresh timestamp: 1/60 s on the first frame (lastFrameTime 0),
    0 when the clock went backwards, and at most 0.1 s so a stalled display does not make animations jump.
    Updates lastFrameTime.
*/
double frameDelta (double& lastFrameTime, double now) noexcept;
} // namespace corvel
