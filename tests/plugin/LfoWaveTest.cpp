#include "plugin/ui/LfoWave.h"

#include <gtest/gtest.h>

namespace zephra
{
namespace
{
struct PointCase
{
    int shape;
    float depth, t;
    float x, y;
};

// The plates' well as the window sees it: (-4, -4, 130, 86). x = 2 + 118 t; the centre line is y 39,
// a full swing 35 px.
constexpr PointCase pointCases[] {
    { 0, 50.0f, 0.125f, 16.75f, 4.0f },    // sine peak in the first cycle
    { 0, 50.0f, 0.625f, 75.75f, 4.0f },    // and in the second
    { 0, -50.0f, 0.125f, 16.75f, 74.0f },  // negative depth: upside down
    { 1, 50.0f, 0.0f, 2.0f, 74.0f },       // triangle starts low
    { 1, 50.0f, 0.25f, 31.5f, 4.0f },
    { 2, 50.0f, 0.25f, 31.5f, 39.0f },     // saw up crosses the centre mid-cycle
    { 3, 50.0f, 0.0f, 2.0f, 4.0f },        // saw down starts high
    { 4, 50.0f, 0.1f, 13.8f, 4.0f },       // square, first half
    { 4, 50.0f, 0.3f, 37.4f, 74.0f },      // square, second half
    { 5, 50.0f, 0.2f, 25.6f, 19.75f },     // random: 0.55 over the first cycle
    { 5, 50.0f, 0.7f, 84.6f, 63.5f },      // and -0.7 over the second
    { 5, 50.0f, 1.0f, 120.0f, 63.5f },     // the right edge stays in the second cycle
    { 9, 50.0f, 0.3f, 37.4f, 39.0f },      // unknown shape: flat
    { 0, 0.0f, 0.125f, 16.75f, 4.0f },     // zero depth draws the shape (dimmed by the window)
};
} // namespace

TEST (LfoWave, PointAtDrawsTwoCyclesAcrossTheWell)
{
    for (const auto& c : pointCases)
    {
        const LfoWave wave { { -4.0f, -4.0f, 130.0f, 86.0f }, c.shape, c.depth };
        const auto p = wave.pointAt (c.t);
        EXPECT_NEAR (p.x, c.x, 1.0e-3f) << "shape " << c.shape << " t " << c.t;
        EXPECT_NEAR (p.y, c.y, 1.0e-3f) << "shape " << c.shape << " t " << c.t << " depth " << c.depth;
    }
}

namespace
{
struct FollowCase
{
    const char* what;
    double shown;
    float live, rate;
    double dt;
    double expected;
};

constexpr FollowCase followCases[] {
    { "runs at the live rate, then pulls 6 per second", 0.0, 0.0f, 1.0f, 0.1, 0.04 },
    { "in step: only the rate moves it", 0.5, 0.6f, 1.0f, 0.1, 0.6 },
    { "keeps the drawn cycle", 1.5, 0.5f, 0.0f, 1.0 / 60.0, 1.5 },
    { "wraps after the second cycle", 1.99, 0.09f, 1.0f, 0.1, 0.09 },
    { "a big step jumps at once", 0.2, 0.8f, 0.0f, 1.0 / 60.0, 1.8 },
    { "a jump forward", 0.1, 0.45f, 0.0f, 1.0 / 60.0, 0.45 },
    { "a long frame catches up fully", 0.0, 0.2f, 0.0f, 0.2, 0.2 },
    { "a broken live value restarts the dot", 0.5, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.1, 0.0 },
};
} // namespace

TEST (LfoWave, ShownPhaseFollowsTheEngine)
{
    for (const auto& c : followCases)
        EXPECT_NEAR (followLfoPhase (c.shown, c.live, c.rate, c.dt), c.expected, 1.0e-6) << c.what;
}
} // namespace zephra
