// Magnitudes of every filter type at 48 kHz (192 kHz inside), cutoff 1 kHz, drive 0 dB: measured
// from sines through the kernels, and read from the response curve the editor draws.

#include "KernelProbe.h"

#include "plugin/FilterResponse.h"
#include "plugin/FilterType.h"

#include <gtest/gtest.h>

#include <complex>

namespace zephra
{
namespace
{
constexpr double hostRate = 48000.0;
// Kernels run at four times the host rate, 192 kHz, while the drawn curve is asked with the host
// rate itself.
constexpr double oversampledRate = 4.0 * hostRate;
constexpr float cutoff = 1000.0f;
constexpr double toleranceDb = 0.2;
// expectDb treats this marker as a ceiling of −40 dB instead of a near match.
constexpr double nullDb = -1000.0;    // marks a notch null: expected far below -40 dB

// These run from two octaves below the cutoff to two above, and each row's five figures follow
// this order.
constexpr double probeRatios[] { 0.25, 0.5, 1.0, 2.0, 4.0 };

struct MagnitudeRow { FilterType type; float resonance; double expectedDb[5]; };

// The high-pass rows mirror the low-pass rows around the cutoff. Every low- and high-pass row
// passes −3.01 dB at the cutoff, the band 0 dB and the notch a null.
constexpr MagnitudeRow magnitudeRows[] {
    { FilterType::lp24,  0.0f, { -0.20, -0.80, -3.01, -9.79, -24.22 } },
    { FilterType::lp12,  0.0f, { -0.02, -0.26, -3.01, -12.31, -24.12 } },
    { FilterType::hp24,  0.0f, { -24.22, -9.79, -3.01, -0.80, -0.20 } },
    { FilterType::hp12,  0.0f, { -24.12, -12.31, -3.01, -0.26, -0.02 } },
    { FilterType::band,  0.0f, { -9.05, -3.27, 0.00, -3.28, -9.06 } },
    { FilterType::notch, 0.0f, { -0.58, -2.76, nullDb, -2.76, -0.58 } },
};

struct PeakRow { FilterType type; float resonance; double expectedDb; };

// Gains at the cutoff itself, checked for kernels and curve alike.
constexpr PeakRow peakRows[] {
    { FilterType::lp12, 0.5f, 14.86 }, { FilterType::lp12, 1.0f, 26.02 },
    { FilterType::hp12, 0.5f, 14.86 }, { FilterType::hp12, 1.0f, 26.02 },
    { FilterType::band, 1.0f, 0.0 },   { FilterType::notch, 1.0f, nullDb },
};

void expectDb (double measured, double expected, const char* what)
{
    if (expected == nullDb)
        EXPECT_LT (measured, -40.0) << what;
    else
        EXPECT_NEAR (measured, expected, toleranceDb) << what;
}

double curveDb (FilterType type, double freq, float resonance)
{
    return probe::toDb (std::abs (filterResponse (toIndex (type), static_cast<float> (freq), cutoff, resonance, hostRate)));
}

TEST (FilterMagnitude, KernelsMatchTheDesignAtZeroResonance)
{
    for (const auto& row : magnitudeRows)
        for (size_t i = 0; i < std::size (probeRatios); ++i)
        {
            // A fresh runner for each probe frequency keeps one measurement's state out of the
            // next.
            probe::SlotRunner runner (toIndex (row.type), oversampledRate, cutoff, row.resonance);
            const auto label = "type " + std::to_string (toIndex (row.type)) + " at " + std::to_string (probeRatios[i]) + " fc";
            expectDb (runner.gainDb (probeRatios[i] * cutoff), row.expectedDb[i], label.c_str());
        }
}

TEST (FilterMagnitude, ResponseCurveMatchesTheDesignAtZeroResonance)
{
    for (const auto& row : magnitudeRows)
        for (size_t i = 0; i < std::size (probeRatios); ++i)
        {
            const auto label = "type " + std::to_string (toIndex (row.type)) + " at " + std::to_string (probeRatios[i]) + " fc";
            // The same table, read from the editor's curve instead of the running kernels.
            expectDb (curveDb (row.type, probeRatios[i] * cutoff, row.resonance), row.expectedDb[i], label.c_str());
        }
}

TEST (FilterMagnitude, ResonantPeaksAtTheCutoff)
{
    for (const auto& row : peakRows)
    {
        probe::SlotRunner runner (toIndex (row.type), oversampledRate, cutoff, row.resonance);
        const auto label = "type " + std::to_string (toIndex (row.type)) + " res " + std::to_string (row.resonance);
        expectDb (runner.gainDb (cutoff), row.expectedDb, label.c_str());
        expectDb (curveDb (row.type, cutoff, row.resonance), row.expectedDb, label.c_str());
    }
}

TEST (FilterMagnitude, ResonantLadderMatchesItsCurve)
{
    // No independent figures here: the running ladder and the drawn curve must agree, within the
    // small prewarp difference at 1 kHz (the curve's ladder term is not prewarped).
    for (auto type : { FilterType::lp24, FilterType::hp24 })
        for (auto ratio : probeRatios)
        {
            probe::SlotRunner runner (toIndex (type), oversampledRate, cutoff, 0.9f);
            // This compares at resonance 0.9 with a 0.3 dB tolerance.
            EXPECT_NEAR (runner.gainDb (ratio * cutoff, 0.001), curveDb (type, ratio * cutoff, 0.9f), 0.3)
                << "type " << toIndex (type) << " at " << ratio << " fc";
        }
}

TEST (FilterResponse, DesignedEdgePoints)
{
    const auto osr = oversampledRate;

    for (float res : { 0.0f, 0.5f, 1.0f })
    {
        // At 0 Hz the lp24 curve has unit gain at every resonance tried.
        EXPECT_NEAR (std::abs (filterResponse (toIndex (FilterType::lp24), 0.0f, cutoff, res, hostRate)), 1.0f, 1.0e-6f) << res;

        // Band and notch are probed at the warped 3 kHz centre, where the band's gain must be 1
        // and the notch's 0 at each resonance.
        const auto centre = warpCutoff (toIndex (FilterType::band), 3000.0f, osr);
        EXPECT_NEAR (std::abs (filterResponse (toIndex (FilterType::band), centre, 3000.0f, res, hostRate)), 1.0f, 1.0e-4f) << res;
        EXPECT_NEAR (std::abs (filterResponse (toIndex (FilterType::notch), centre, 3000.0f, res, hostRate)), 0.0f, 1.0e-4f) << res;
        // At zero resonance the comb is flat, checked here at 1234 Hz for a 500 Hz comb.
        EXPECT_NEAR (std::abs (filterResponse (toIndex (FilterType::comb), 1234.0f, 500.0f, 0.0f, hostRate)), 1.0f, 1.0e-6f);
    }

    // The comb at full resonance: 0 dB at multiples of its frequency, 0.03 / 1.97 half-way.
    EXPECT_NEAR (std::abs (filterResponse (toIndex (FilterType::comb), 1000.0f, 500.0f, 1.0f, hostRate)), 1.0f, 1.0e-4f);
    // 750 Hz is 1.5 × 500 Hz, a half-way point: 20 · log10(0.03 / 1.97) ≈ −36.35 dB.
    EXPECT_NEAR (probe::toDb (std::abs (filterResponse (toIndex (FilterType::comb), 750.0f, 500.0f, 1.0f, hostRate))), -36.35, 0.02);

    // Types beyond the list draw a flat line.
    EXPECT_EQ (filterResponse (7, 500.0f, 1000.0f, 0.5f, hostRate), std::complex<float> (1.0f));
}

TEST (FilterResponse, StaysFiniteForAnyCutoffAndAudibleFrequency)
{
    // The editor may ask before any audio has run (cutoff 0), and a resonance of 4 / 4.08 puts the
    // ladder's poles on the axis.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int type = 0; type < numFilterTypes; ++type)
            for (float fc : { 0.0f, 1.0f, 20.0f, 1000.0f, 20000.0f, 1.0e6f })
                for (float res : { 0.0f, 0.5f, 4.0f / 4.08f, 1.0f })
                    for (int i = 0; i <= 400; ++i)
                    {
                        // The sweep covers 401 frequencies from 0 to Nyquist inclusive, for every
                        // combination of rate, type, cutoff and resonance.
                        const auto f = static_cast<float> (rate * 0.5 * i / 400.0);
                        const auto h = filterResponse (type, f, fc, res, rate);
                        ASSERT_TRUE (std::isfinite (h.real()) && std::isfinite (h.imag()))
                            << "type " << type << " f " << f << " fc " << fc << " res " << res << " rate " << rate;
                    }

    // The ladder's exact pole frequency, where the denominator vanishes.
    const auto res = 4.0f / 4.08f;
    // At resonance 4 / 4.08, k is exactly 4. Here the curve needs only a finite magnitude, not a
    // particular value.
    const auto pole = compensateLadderCutoff (toIndex (FilterType::lp24), 1000.0f, res, oversampledRate);
    const auto h = filterResponse (toIndex (FilterType::lp24), pole, 1000.0f, res, hostRate);
    EXPECT_TRUE (std::isfinite (std::abs (h)));
}
} // namespace
} // namespace zephra
