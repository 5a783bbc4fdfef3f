#include "plugin/FilterMath.h"
#include "plugin/FilterType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zephra
{
namespace
{
constexpr int lp24 = toIndex (FilterType::lp24);
constexpr int lp12 = toIndex (FilterType::lp12);
constexpr int hp24 = toIndex (FilterType::hp24);
constexpr int band = toIndex (FilterType::band);
constexpr int comb = toIndex (FilterType::comb);

struct WarpCase { int type; float cutoff; double oversampledRate; float expected; };

constexpr WarpCase warpCases[] {
    { lp24, 1000.0f,   176400.0, 1000.0f },    // unchanged up to 16 kHz
    { lp12, 16000.0f,  176400.0, 16000.0f },
    { lp12, 20000.0f,  176400.0, 79380.0f },   // the top setting opens far past the audible band
    { lp24, 20000.0f,  192000.0, 79380.0f },   // the ceiling is the same at 48 kHz
    { lp24, 25000.0f,  176400.0, 79380.0f },   // and stays there above
    { band, 25000.0f,  192000.0, 21600.0f },   // other types stop at 0.45 of the host rate
    { band, 21000.0f,  192000.0, 21000.0f },
    { hp24, 20000.0f,  176400.0, 19845.0f },
    { comb, 300.0f,    176400.0, 300.0f },
};

TEST (WarpCutoff, MatchesTheDesignedPoints)
{
    for (const auto& c : warpCases)
        EXPECT_NEAR (warpCutoff (c.type, c.cutoff, c.oversampledRate), c.expected, c.expected * 1.0e-5f)
            << "type " << c.type << " at " << c.cutoff << " Hz, rate " << c.oversampledRate;
}

TEST (WarpCutoff, LowPassCurveLeaves16kHzSmoothlyAndRisesMonotonically)
{
    // Just above the bend the curve follows the identity, so a sweep has no kink there.
    EXPECT_NEAR (warpCutoff (lp12, 16016.0f, 176400.0), 16016.0f, 0.5f);

    auto previous = warpCutoff (lp24, 16000.0f, 176400.0);

    for (float f = 16100.0f; f <= 20000.0f; f += 100.0f)
    {
        const auto warped = warpCutoff (lp24, f, 176400.0);
        EXPECT_GT (warped, previous) << f;
        previous = warped;
    }
}

TEST (CompensateLadderCutoff, MovesTheLadderByResonance)
{
    EXPECT_NEAR (compensateLadderCutoff (lp24, 1000.0f, 0.0f, 192000.0), 2299.33f, 0.05f);
    EXPECT_NEAR (compensateLadderCutoff (hp24, 1000.0f, 0.0f, 192000.0), 434.91f, 0.01f);
    EXPECT_FLOAT_EQ (compensateLadderCutoff (lp24, 1000.0f, 1.0f, 192000.0), 1000.0f);
    EXPECT_FLOAT_EQ (compensateLadderCutoff (hp24, 1000.0f, 1.0f, 192000.0), 1000.0f);

    // Out-of-range resonance is clamped; the result never passes 0.45 of the oversampled rate.
    EXPECT_FLOAT_EQ (compensateLadderCutoff (lp24, 1000.0f, 1.5f, 192000.0), 1000.0f);
    EXPECT_FLOAT_EQ (compensateLadderCutoff (lp24, 79380.0f, 0.0f, 176400.0), 79380.0f);
}

TEST (LogCosh, IsTheAntiderivativeOfTanhWithoutOverflow)
{
    EXPECT_EQ (logCosh (0.0f), 0.0);
    EXPECT_NEAR (logCosh (0.5f), std::log (std::cosh (0.5)), 1.0e-12);
    EXPECT_NEAR (logCosh (-3.0f), std::log (std::cosh (3.0)), 1.0e-12);
    EXPECT_NEAR (logCosh (1.0e6f), 1.0e6 - std::log (2.0), 1.0e-6);
}

double libraryLogCosh (float a)
{
    const auto magnitude = std::abs (static_cast<double> (a));
    return std::log1p (std::exp (-2.0 * magnitude)) + magnitude - std::log (2.0);
}

TEST (LogCosh, MatchesTheLibraryFormAcrossEveryScale)
{
    // Each range is swept geometrically, so tiny arguments, the switch between the two series
    // (|a| near 0.4407) and the exponential's range-reduction boundaries all get dense coverage.
    // Beyond |a| = 16 a double's spacing passes 1e-14, so the bound grows with it there.
    struct Sweep { float from, to; float ratio; };
    constexpr Sweep sweeps[] {
        { 1.0e-38f, 1.0e-3f, 1.001f },
        { 1.0e-3f,  2.0f,    1.00001f },
        { 2.0f,     40.0f,   1.00001f },
        { 40.0f,    3.0e38f, 1.01f },
    };

    for (const auto& sweep : sweeps)
        for (auto a = sweep.from; a < sweep.to; a *= sweep.ratio)
            for (const auto x : { a, -a })
                ASSERT_NEAR (logCosh (x), libraryLogCosh (x), 1.0e-14 * std::max (1.0, std::abs (static_cast<double> (x)) / 16.0))
                    << x;

    EXPECT_EQ (logCosh (-0.0f), 0.0);
    EXPECT_EQ (logCosh (std::numeric_limits<float>::max()), static_cast<double> (std::numeric_limits<float>::max()));
    EXPECT_EQ (logCosh (std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isnan (logCosh (std::numeric_limits<float>::quiet_NaN())));
}
} // namespace
} // namespace zephra
