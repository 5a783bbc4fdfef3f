/*
 * Checks filterTailSeconds, the tail length in seconds it reports for a filter setting, in three
 * ways: against fixed figures, against how LFO depth and envelope amount shift the lowest cutoff
 * it counts, and against impulse responses measured through probe::SlotRunner. The measured test
 * runs each filter for twice its predicted tail. It then requires the last sample above 1e-4 of
 * the peak to fall inside the prediction.
 */
#include "KernelProbe.h"

#include "plugin/FilterResponse.h"
#include "plugin/FilterType.h"

#include <gtest/gtest.h>

namespace zephra
{
namespace
{
// One row of expected figures: resonance, LFO depth and envelope amount are in percent; rows with
// a tolerance of 0.0 demand exactly 10 seconds.
struct TailCase
{
    const char* name;
    FilterType type;
    float cutoff, resonancePercent, lfoDepthPercent, envAmountPercent;
    double expectedSeconds, tolerance;
};

constexpr TailCase tailCases[] {
    { "LP12 at 1 kHz",               FilterType::lp12, 1000.0f,  0.0f,   0.0f, 0.0f, 0.012071, 1.0e-6 },
    { "default patch",               FilterType::lp12, 20000.0f, 0.0f,   0.0f, 0.0f, 0.010104, 1.0e-6 },
    { "LP24 just below oscillation", FilterType::lp24, 1000.0f,  97.6f,  0.0f, 0.0f, 1.315,    5.0e-4 },
    { "LP24 at oscillation",         FilterType::lp24, 1000.0f,  97.7f,  0.0f, 0.0f, 10.0,     0.0 },
    { "HP24 past full feedback",     FilterType::hp24, 1000.0f,  100.0f, 0.0f, 0.0f, 10.0,     0.0 },
    { "comb full at 1 kHz",          FilterType::comb, 1000.0f,  100.0f, 0.0f, 0.0f, 0.313,    1.0e-6 },
    { "comb full at 20 Hz",          FilterType::comb, 20.0f,    100.0f, 0.0f, 0.0f, 10.0,     0.0 },
    { "comb without feedback",       FilterType::comb, 500.0f,   0.0f,   0.0f, 0.0f, 0.012,    1.0e-6 },
};

TEST (FilterTail, MatchesTheDesignedFigures)
{
    for (const auto& c : tailCases)
        EXPECT_NEAR (filterTailSeconds (toIndex (c.type), c.cutoff, c.resonancePercent, c.lfoDepthPercent, c.envAmountPercent),
                     c.expectedSeconds, c.tolerance) << c.name;
}

TEST (FilterTail, ModulationDownwardLengthensIt)
{
    const auto lp12 = toIndex (FilterType::lp12);
    // Baseline two octaves below 1000 Hz: each downward modulation that reaches 250 Hz must report
    // exactly this tail.
    const auto at250Hz = filterTailSeconds (lp12, 250.0f, 30.0f, 0.0f, 0.0f);

    // Two octaves down either way by the LFO, or by a negative envelope amount; a positive amount
    // only opens the filter.
    EXPECT_DOUBLE_EQ (filterTailSeconds (lp12, 1000.0f, 30.0f, -50.0f, 0.0f), at250Hz);
    EXPECT_DOUBLE_EQ (filterTailSeconds (lp12, 1000.0f, 30.0f, 50.0f, 0.0f), at250Hz);
    EXPECT_DOUBLE_EQ (filterTailSeconds (lp12, 1000.0f, 30.0f, 0.0f, -50.0f), at250Hz);
    EXPECT_DOUBLE_EQ (filterTailSeconds (lp12, 1000.0f, 30.0f, 0.0f, 50.0f), filterTailSeconds (lp12, 1000.0f, 30.0f, 0.0f, 0.0f));

    // The lowest cutoff counted is 20 Hz.
    EXPECT_DOUBLE_EQ (filterTailSeconds (lp12, 40.0f, 30.0f, 100.0f, -100.0f), filterTailSeconds (lp12, 20.0f, 30.0f, 0.0f, 0.0f));
}

TEST (FilterTail, MeasuredImpulseDecayFitsInside)
{
    struct Case { FilterType type; float cutoff, resonancePercent; };
    constexpr Case cases[] {
        { FilterType::lp12, 1000.0f, 0.0f },  { FilterType::lp12, 200.0f, 100.0f },
        { FilterType::hp12, 500.0f, 70.0f },  { FilterType::band, 1000.0f, 90.0f },
        { FilterType::notch, 300.0f, 50.0f }, { FilterType::lp24, 1000.0f, 0.0f },
        { FilterType::lp24, 400.0f, 90.0f },  { FilterType::hp24, 2000.0f, 95.0f },
        { FilterType::comb, 220.0f, 80.0f },  { FilterType::comb, 1000.0f, 100.0f },
    };
    // The same rate SlotRunner is built with, so sample indices below convert to seconds by
    // dividing by it.
    constexpr double oversampledRate = 192000.0;

    for (const auto& c : cases)
    {
        const auto type = toIndex (c.type);
        const auto tail = filterTailSeconds (type, c.cutoff, c.resonancePercent, 0.0f, 0.0f);
        // SlotRunner takes resonance as 0 to 1, hence the division of the percentage by 100.
        probe::SlotRunner runner (type, oversampledRate, c.cutoff, c.resonancePercent / 100.0f);

        // Twice the prediction plus one sample, so a decay that outlasts the prediction still
        // shows up; e.g. LP12 at 1000 Hz with no resonance has a tail of 0.012071 s, giving 4635 +
        // 1 = 4636 samples.
        std::vector<float> response (static_cast<size_t> (2.0 * tail * oversampledRate) + 1);
        float peak = 0.0f;

        for (size_t n = 0; n < response.size(); ++n)
        {
            // A single impulse at the first sample, then silence, so the output is the impulse
            // response.
            response[n] = runner.process (n == 0 ? 0.5f : 0.0f);
            peak = std::max (peak, std::abs (response[n]));
        }

        // Index of the last sample above 1e-4 of the peak (80 dB down); stays 0 if none is.
        size_t last = 0;

        for (size_t n = 0; n < response.size(); ++n)
            if (std::abs (response[n]) > peak * 1.0e-4f)
                last = n;

        EXPECT_LE (static_cast<double> (last) / oversampledRate, tail) << "type " << type << " at " << c.cutoff << " Hz, res " << c.resonancePercent;
    }
}
} // namespace
} // namespace zephra
