/*
 * Checks AnimatedValue's exponential step towards its target, and frameDelta's clamped frame
 * timing. The aggregate order is current, target and time constant in ms, while advance takes
 * seconds.
 */
#include "framework/ui/look/AnimatedValue.h"

#include <gtest/gtest.h>

#include <cmath>

using corvel::AnimatedValue;

TEST (AnimatedValue, AdvanceTable)
{
    struct Case { const char* what; AnimatedValue start; double dt; bool changed; float expected; };
    // 1/60 s at 80 ms leaves e^(−16.67/80) of the gap, so current ≈ 0.188. One second at 70 ms is
    // over 14 time constants and snaps. dt 0 moves nothing yet still returns true, and it snaps a
    // gap of 0.00005.
    const Case cases[] {
        { "settled", { 0.5f, 0.5f, 80.0f }, 1.0 / 60.0, false, 0.5f },
        { "one frame at 80 ms", { 0.0f, 1.0f, 80.0f }, 1.0 / 60.0, true, 1.0f - std::exp (-16.6666667f / 80.0f) },
        { "dt 0 moves nothing", { 0.0f, 1.0f, 80.0f }, 0.0, true, 0.0f },
        { "dt 0 snaps a tiny gap", { 0.99995f, 1.0f, 80.0f }, 0.0, true, 1.0f },
        { "long step snaps", { 0.0f, 1.0f, 70.0f }, 1.0, true, 1.0f },
        { "downwards", { 1.0f, 0.0f, 70.0f }, 0.1, true, std::exp (-100.0f / 70.0f) },
    };

    for (const auto& c : cases)
    {
        auto v = c.start;
        EXPECT_EQ (v.advance (c.dt), c.changed) << c.what;
        EXPECT_NEAR (v.current, c.expected, 1.0e-5f) << c.what;
        EXPECT_EQ (v.target, c.start.target) << c.what;
    }

    AnimatedValue v { 0.0f, 1.0f, 80.0f };
    EXPECT_NEAR ((v.advance (1.0 / 60.0), v.current), 0.188f, 0.001f);
}

TEST (FrameTick, DeltaTable)
{
    struct Step { double now; double expectedDt; };
    const Step steps[] {
        { 100.0, 1.0 / 60.0 }, // first frame
        { 100.02, 0.02 },      // normal frame
        { 100.01, 0.0 },       // clock went backwards
        { 100.51, 0.1 },       // stalled display: capped
        { 100.52, 0.01 },
    };

    // frameDelta writes now into last, so after the backwards step the stall is measured from
    // 100.01: 0.5 s, capped to 0.1.
    double last = 0.0;
    for (const auto& s : steps)
    {
        EXPECT_NEAR (corvel::frameDelta (last, s.now), s.expectedDt, 1.0e-9) << s.now;
        EXPECT_EQ (last, s.now);
    }
}
