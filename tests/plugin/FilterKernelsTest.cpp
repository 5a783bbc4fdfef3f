/*
 * Checks the FilterSlot kernels at oversampled rates, mostly through probe::SlotRunner and
 * sometimes by calling a slot's prepare, setCoefficients, saturate and processSample directly and
 * reading its ladder, comb and saturator fields. The ladder must self-oscillate at the cutoff
 * above full feedback and decay just below it. It must derive its knee, blend and feedback gain
 * from resonance and drive, and re-prime its antiderivative when drive returns. The saturator,
 * comb buffer sizing, comb response and delay clamping get their own cases, and seeded fuzz runs
 * plus a NaN injection require every kernel family to stay finite.
 */
#include "KernelProbe.h"

#include "plugin/FilterSlot.h"
#include "plugin/FilterType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace zephra
{
namespace
{
// Single-rate cases run at 192 kHz, four times a 48 kHz host.
constexpr double oversampledRate = 192000.0;
constexpr int lp24 = toIndex (FilterType::lp24);
constexpr int hp24 = toIndex (FilterType::hp24);
constexpr int comb = toIndex (FilterType::comb);

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

/** Frequency of a steady oscillation from its rising zero crossings (linearly interpolated). */
double measuredFrequency (const std::vector<float>& y, double rate)
{
    // Returns 0 unless at least two rising crossings are found. The first crossing only sets the
    // origin, and each later one adds one whole period. At 1 kHz and 192 kHz the crossings fall
    // 192 samples apart, so 10 periods over 1920 samples give 10 × 192000 / 1920 = 1000 Hz.
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t n = 1; n < y.size(); ++n)
        if (y[n - 1] < 0.0f && y[n] >= 0.0f)
        {
            // The zero is placed by linear interpolation between the two samples: from −0.25 to
            // 0.75 it lies a quarter of the way, at n − 1 + 0.25.
            const auto t = static_cast<double> (n - 1) + y[n - 1] / (y[n - 1] - y[n]);

            if (first < 0.0)
                first = t;
            else
                ++crossings;

            last = t;
        }

    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

TEST (LadderFilter, SelfOscillatesAtTheCutoffAboveFullFeedback)
{
    // With k = resonance × 4.08, both 0.99 (k ≈ 4.04) and 1.0 (k = 4.08) lie above k = 4, where
    // the ladder's poles reach the axis.
    for (float res : { 0.99f, 1.0f })
        for (float cutoff : { 1000.0f, 5000.0f, 15000.0f })
        {
            probe::SlotRunner runner (lp24, oversampledRate, cutoff, res);
            // One small impulse starts the oscillation. Half a second of silence lets it settle
            // before the measured half second.
            runner.process (0.1f);

            for (int n = 0; n < static_cast<int> (0.5 * oversampledRate); ++n)
                runner.process (0.0f);

            std::vector<float> tail (static_cast<size_t> (0.5 * oversampledRate));
            float peak = 0.0f;

            for (auto& y : tail)
            {
                y = runner.process (0.0f);
                peak = std::max (peak, std::abs (y));
            }

            // The level must be audible but bounded, and the measured frequency must be within 1 %
            // of the cutoff.
            EXPECT_GT (peak, 0.05f) << cutoff << " Hz, res " << res;
            EXPECT_LT (peak, 4.0f) << cutoff << " Hz, res " << res;
            EXPECT_NEAR (measuredFrequency (tail, oversampledRate), cutoff, 0.01 * cutoff) << cutoff << " Hz, res " << res;
        }
}

TEST (LadderFilter, DecaysJustBelowFullFeedback)
{
    for (int type : { lp24, hp24 })
    {
        // A resonance of 0.97 gives k ≈ 3.96, just under the oscillating value.
        probe::SlotRunner runner (type, oversampledRate, 1000.0f, 0.97f);
        runner.process (1.0f);
        float early = 0.0f, late = 0.0f;
        // The late window is the last 0.1 s of three seconds. Its peak must be at least 80 dB (a
        // factor of 1e-4) below the peak of the first 2000 samples.
        const auto lastTenth = static_cast<int> (2.9 * oversampledRate);

        for (int n = 0; n < static_cast<int> (3.0 * oversampledRate); ++n)
        {
            const auto y = std::abs (runner.process (0.0f));

            if (n < 2000)
                early = std::max (early, y);
            else if (n >= lastTenth)
                late = std::max (late, y);
        }

        EXPECT_GT (early, 0.001f) << type;
        EXPECT_LT (late, early * 1.0e-4f) << type;
    }
}

struct LadderSettingCase { float resonance; float driveDb; float knee; float blend; };

// The blend rises from 0 at 0 dB drive through 0.46 at 1.5 dB to full at 3 dB, and 12 dB at half
// resonance leaves the knee fully open.
constexpr LadderSettingCase ladderSettingCases[] {
    { 0.0f,   0.0f, 4.0f,  0.0f },
    { 0.882f, 1.5f, 4.0f,  0.46f },   // the knee opens fully up to 88.2 % resonance
    { 1.0f,   3.0f, 0.25f, 1.0f },    // and closes to 0.25 at full; the blend is full from 3 dB
    { 0.5f,   12.0f, 4.0f, 1.0f },
};

TEST (LadderFilter, KneeAndBlendFollowResonanceAndDrive)
{
    for (const auto& c : ladderSettingCases)
    {
        FilterSlot slot;
        slot.prepare (oversampledRate);
        // Only channel 1 is configured, so ladders[1] holds the derived values.
        slot.setCoefficients (lp24, 1, 1000.0f, c.resonance, dbToGain (c.driveDb));
        EXPECT_NEAR (slot.ladders[1].kneeThreshold, c.knee, 1.0e-3f) << c.resonance;
        EXPECT_NEAR (slot.ladders[1].adaaBlend, c.blend, 0.01f) << c.driveDb;
        EXPECT_NEAR (slot.ladders[1].k, c.resonance * 4.08f, 1.0e-5f);
    }
}

TEST (LadderFilter, RePrimesItsAntiderivativeWhenDriveReturns)
{
    // A drive that rises again after sitting at 0 dB must not pair a stale antiderivative with a
    // moved input: the first driven sample after the return stays close to the undriven level.
    probe::SlotRunner runner (lp24, oversampledRate, 1000.0f, 0.3f, dbToGain (6.0f));

    for (int n = 0; n < 4000; ++n)
        runner.process (0.5f);

    // Drive drops to unity for 4000 samples while the input flips from 0.5 to −0.5.
    runner.drive = 1.0f;

    for (int n = 0; n < 4000; ++n)
        runner.process (-0.5f);

    const auto before = runner.process (-0.5f);
    runner.drive = dbToGain (6.0f);
    const auto after = runner.process (-0.5f);
    // Channel 0's ladder must be primed again, and restoring 6 dB may move the output by at most
    // 0.05 from the sample before.
    EXPECT_TRUE (runner.slot.ladders[0].primed);
    EXPECT_NEAR (after, before, 0.05f);
}

TEST (Saturator, TransparentAtUnityAndBoundedWhenDriven)
{
    FilterSlot slot;
    slot.prepare (oversampledRate);

    // At 0 dB the signal passes and the stage keeps no memory.
    EXPECT_EQ (slot.saturate (0, 0.7f, 1.0f), 0.7f);
    EXPECT_EQ (slot.lastInput[0], 0.0f);

    // Fully driven, a steady level settles at tanh of the driven level over the drive.
    const auto drive = dbToGain (24.0f);
    float y = 0.0f;

    // Eight samples of a steady input of 1 at 24 dB (drive ≈ 15.85) settle near tanh(15.85) /
    // 15.85 ≈ 0.063.
    for (int n = 0; n < 8; ++n)
        y = slot.saturate (0, 1.0f, drive);

    EXPECT_NEAR (y, std::tanh (drive) / drive, 1.0e-4f);

    // Small signals pass almost unchanged even at high drive (the small-signal correction).
    for (int n = 0; n < 64; ++n)
    {
        const auto x = 1.0e-4f * std::sin (0.01f * static_cast<float> (n));
        // Channel 1 keeps this run apart from channel 0's driven state. The 2e-6 tolerance is 2 %
        // of the 1e-4 amplitude.
        EXPECT_NEAR (slot.saturate (1, x, drive), x, 2.0e-6f) << n;
    }
}

TEST (Saturator, HalfBlendedAtHalfADecibel)
{
    // 0.5 dB of drive mixes clean and saturated signal about half and half.
    FilterSlot slot;
    slot.prepare (oversampledRate);
    // 0.5 dB is a gain of about 1.059.
    const auto drive = dbToGain (0.5f);
    float y = 0.0f;

    for (int n = 0; n < 8; ++n)
        y = slot.saturate (0, 3.0f, drive);

    const auto saturated = std::tanh (3.0f * drive) / drive;
    // The ratio places y on the way from the clean input 3 (ratio 0) to the fully saturated value
    // (ratio 1).
    EXPECT_NEAR ((y - 3.0f) / (saturated - 3.0f), 0.49f, 0.01f);
}

struct CombSizeCase { double oversampledRate; int size; };

// Each size is the power of two just covering rate / 20, the delay at the fuzz's lowest cutoff of
// 20 Hz: 176400 / 20 = 8820 needs 16384, 384000 / 20 = 19200 needs 32768, 768000 / 20 = 38400
// needs 65536.
constexpr CombSizeCase combSizeCases[] {
    { 176400.0, 16384 }, { 192000.0, 16384 }, { 352800.0, 32768 },
    { 384000.0, 32768 }, { 705600.0, 65536 }, { 768000.0, 65536 },
};

TEST (CombFilter, BufferCoversTheLongestDelayAtEachRate)
{
    for (const auto& c : combSizeCases)
    {
        FilterSlot slot;
        slot.prepare (c.oversampledRate);
        EXPECT_EQ (slot.combs[0].size, c.size) << c.oversampledRate;
        // Both the stated size and the buffer's real length are checked, each on a different
        // channel.
        EXPECT_EQ (slot.combs[1].buffer.size(), static_cast<size_t> (c.size)) << c.oversampledRate;
    }
}

TEST (CombFilter, PeaksAtMultiplesAndDipsHalfWayAtFullResonance)
{
    // 1 kHz is a whole-sample delay at 192 kHz, 700 Hz a fractional one.
    for (double tuned : { 1000.0, 700.0 })
    {
        for (double multiple : { 1.0, 2.0 })
        {
            // 1 kHz is 192 samples at 192 kHz, and 700 Hz about 274.3. Each probe gets a fresh
            // runner, so no ringing carries over between frequencies.
            probe::SlotRunner runner (comb, oversampledRate, static_cast<float> (tuned), 1.0f);
            EXPECT_NEAR (runner.gainDb (multiple * tuned, 0.01, 1.0), 0.0, 0.2) << tuned << " x " << multiple;
        }

        for (double halfWay : { 0.5, 1.5 })
        {
            probe::SlotRunner runner (comb, oversampledRate, static_cast<float> (tuned), 1.0f);
            EXPECT_NEAR (runner.gainDb (halfWay * tuned, 0.01, 1.0), -36.35, 0.2) << tuned << " x " << halfWay;
        }
    }
}

TEST (CombFilter, ConstantInputSettlesToItself)
{
    for (float res : { 0.3f, 0.8f, 1.0f })
    {
        probe::SlotRunner runner (comb, oversampledRate, 700.0f, res);
        float y = 0.0f;

        // One second of a constant 0.25 must settle to 0.25 within 1e-4, even at full resonance.
        for (int n = 0; n < static_cast<int> (oversampledRate); ++n)
            y = runner.process (0.25f);

        EXPECT_NEAR (y, 0.25f, 1.0e-4f) << res;
    }
}

TEST (CombFilter, DelaysOutsideTheBufferAreClamped)
{
    FilterSlot slot;
    slot.prepare (oversampledRate);

    // Negative, zero, huge, infinite and NaN delays run 100 samples each on the same slot, so
    // state carries from one delay into the next.
    for (float delay : { -5.0f, 0.0f, 1.0e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        for (int n = 0; n < 100; ++n)
            ASSERT_TRUE (std::isfinite (slot.processSample (comb, 0, 0.5f, delay, 0.9f, 1.0f))) << delay;
}

// Random settings, cutoffs that jump or glide per sample, and inputs up to the framework's ±1e6 with
// DC: every kernel family must stay finite.
void fuzzFamily (std::initializer_list<int> types, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (double rate : { 176400.0, 192000.0, 768000.0 })
    {
        FilterSlot slot;
        slot.prepare (rate);

        for (int run = 0; run < 40; ++run)
        {
            // Picks one of the listed types. The modulo keeps the index in range should the draw
            // reach 1.
            const auto type = *(types.begin() + static_cast<int> (unit (rng) * static_cast<float> (types.size())) % static_cast<int> (types.size()));
            // About 30 % of runs use full resonance and about 30 % unity drive. The rest draw
            // resonance uniformly and drive up to 24 dB.
            const auto res = unit (rng) < 0.3f ? 1.0f : unit (rng);
            const auto drive = unit (rng) < 0.3f ? 1.0f : dbToGain (24.0f * unit (rng));
            const auto inputKind = static_cast<int> (unit (rng) * 5.0f);
            // The starting cutoff is log-uniform from 20 Hz to 20 × 1000 = 20 kHz. Half the runs
            // glide by up to ±0.001 octave per sample, clamped to that range.
            auto log2Cutoff = std::log2 (20.0f) + unit (rng) * std::log2 (1000.0f);
            const auto glide = unit (rng) < 0.5f ? (unit (rng) - 0.5f) * 0.002f : 0.0f;
            // The slot is prepared once per rate and reset before each run, so every run starts
            // from cleared state.
            slot.reset();

            for (int n = 0; n < 4000; ++n)
            {
                log2Cutoff = std::clamp (log2Cutoff + glide, std::log2 (20.0f), std::log2 (20000.0f));
                const auto cutoff = std::exp2 (log2Cutoff);

                // Coefficients are set once for a steady cutoff, and on every sample while
                // gliding.
                for (int ch = 0; ch < 2; ++ch)
                    if (n == 0 || glide != 0.0f)
                        slot.setCoefficients (type, ch, warpCutoff (type, cutoff, rate), res, drive);

                float x = 0.0f;

                // Input kinds: noise in ±1, DC at 1e6, a ±1e6 alternation at Nyquist, sparse ±1e6
                // impulses on about 1 % of samples, and noise in ±1e6.
                switch (inputKind)
                {
                    case 0:  x = 2.0f * unit (rng) - 1.0f; break;
                    case 1:  x = 1.0e6f; break;
                    case 2:  x = (n & 1) ? 1.0e6f : -1.0e6f; break;
                    case 3:  x = unit (rng) < 0.01f ? (unit (rng) < 0.5f ? 1.0e6f : -1.0e6f) : 0.0f; break;
                    default: x = 1.0e6f * (2.0f * unit (rng) - 1.0f); break;
                }

                // The comb's frequency is capped at 0.1125 × rate, so its delay never drops below
                // about 8.9 samples. At 192 kHz the cap of 21600 Hz lies above 20 kHz, and the
                // delay spans 9.6 to 9600 samples.
                const auto combDelay = static_cast<float> (rate / std::min (0.1125 * rate, static_cast<double> (cutoff)));

                for (int ch = 0; ch < 2; ++ch)
                {
                    // Every type gets the comb delay and 97 % of the resonance as its fourth and
                    // fifth arguments.
                    const auto y = slot.processSample (type, ch, x, combDelay, 0.97f * res, drive);
                    ASSERT_TRUE (std::isfinite (y)) << "type " << type << " res " << res << " drive " << drive
                                                    << " input " << inputKind << " rate " << rate << " n " << n;
                }
            }
        }
    }
}

TEST (FilterFuzz, LadderStaysFinite)         { fuzzFamily ({ lp24, hp24 }, 1); }
TEST (FilterFuzz, StateVariableStaysFinite)  { fuzzFamily ({ 1, 3, 4, 5 }, 2); }
TEST (FilterFuzz, CombStaysFinite)           { fuzzFamily ({ comb }, 3); }

TEST (FilterFuzz, NaNDoesNotStayInTheState)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (int type = 0; type < numFilterTypes; ++type)
        for (float drive : { 1.0f, 4.0f })
        {
            // Each type runs with and without drive, warmed by 100 samples before the NaN.
            probe::SlotRunner runner (type, oversampledRate, 1000.0f, 0.7f, drive);

            for (int n = 0; n < 100; ++n)
                runner.process (0.1f);

            runner.process (nan);
            runner.process (0.1f);

            float y = 0.0f;

            // After one NaN and one ordinary sample, every one of the next 1000 outputs must be
            // finite, so the NaN may not survive in the state.
            for (int n = 0; n < 1000; ++n)
            {
                y = runner.process (0.1f * std::sin (0.03f * static_cast<float> (n)));
                ASSERT_TRUE (std::isfinite (y)) << "type " << type << " drive " << drive << " sample " << n;
            }
        }
}
} // namespace
} // namespace zephra
