// The ladder and the drive stage are evaluated in a rearranged, cheaper form. These tests keep the
// straightforward form of the same formulas and check that the two agree to float rounding.

#include "plugin/FilterMath.h"
#include "plugin/FilterSlot.h"
#include "plugin/FilterType.h"
#include "plugin/LadderPair.h"
#include "plugin/StateVariablePair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace zephra
{
namespace
{
// The oversampled rate shared by every test in this file.
constexpr double oversampledRate = 192000.0;
constexpr double ln2 = 0.6931471805599453;

// Computes log cosh in double as |a| + log1p(e^(−2|a|)) − ln 2, which never forms cosh itself and
// so cannot overflow: for a = 100 it gives 100 − ln 2.
double referenceLogCosh (float a)
{
    const auto magnitude = std::abs (static_cast<double> (a));
    return std::log1p (std::exp (-2.0 * magnitude)) + magnitude - ln2;
}

/** The ladder sample written out stage by stage, with every division where the formula has it. */
float referenceLadderSample (LadderFilter& f, float x, bool highPass)
{
    // G is the per-stage gain; S weights the four stored stage states by G³, G², G and 1, each
    // divided separately, where the kernel under test rearranges the sum.
    const auto G = f.g;
    const auto G2 = G * G;
    const auto G4 = G2 * G2;
    const auto divisor = 1.0f + G / (1.0f - G);
    const auto S = G2 * G * f.stages[0] / divisor + G2 * f.stages[1] / divisor
                 + G * f.stages[2] / divisor + f.stages[3] / divisor;

    // Only the low-pass scales its input by k + 1; the high-pass output is built from unscaled y
    // below.
    if (! highPass)
        x *= f.k + 1.0f;

    // The value entering the knee: input minus k times the loop estimate (G⁴·x + S)/(k·G⁴ + 1),
    // then multiplied by drive.
    const auto u = f.drive * (x - f.k * (G4 * x + S) / (f.k * G4 + 1.0f));
    const auto th = f.kneeThreshold;
    auto y = u;

    // Written as a negated comparison so a NaN u also takes the knee; above the threshold the
    // excess is squashed by tanh, so the magnitude stays under 2·th, e.g. th = 1 and u = 3 give 1
    // + tanh 2 ≈ 1.964.
    if (! (th >= std::abs (u)))
        y = std::copysign (th + th * std::tanh ((std::abs (u) - th) / th), u);

    // With a blend, the divided difference of logCosh between the previous and current u replaces
    // tanh, and the result is mixed into the knee output by adaaBlend.
    if (f.adaaBlend > 0.0f)
    {
        // After samples with no blend the stored antiderivative is stale, so it is rebuilt from
        // lastInput before the difference is taken.
        if (! f.primed)
            f.lastAntiderivative = referenceLogCosh (f.lastInput);

        f.primed = true;
        const auto Fu = referenceLogCosh (u);
        const auto du = u - f.lastInput;
        // Steps under 1e-5 would divide by almost nothing, so tanh at the midpoint stands in for
        // the divided difference.
        const auto t = std::abs (du) > 0.00001f
                           ? static_cast<float> ((Fu - f.lastAntiderivative) / static_cast<double> (du))
                           : std::tanh (0.5f * (u + f.lastInput));
        f.lastAntiderivative = Fu;
        y += (t - y) * f.adaaBlend;
    }
    else
    {
        // Clearing primed forces the rebuild above when the blend turns back on.
        f.primed = false;
    }

    f.lastInput = u;
    // Dividing by drive brings the shaped signal back to input level before the stages.
    y /= f.drive;

    float out[4];
    auto v = y;

    // Four one-pole stages in series: each output feeds the next, and each state is advanced to
    // out + a.
    for (int i = 0; i < 4; ++i)
    {
        const auto a = (v - f.stages[i]) * G;
        out[i] = a + f.stages[i];
        f.stages[i] = out[i] + a;
        v = out[i];
    }

    // High-pass takes y and the four stage outputs with binomial weights 1, −4, 6, −4, 1; low-pass
    // is the last stage.
    return highPass ? y - 4.0f * out[0] + 6.0f * out[1] - 4.0f * out[2] + out[3] : out[3];
}

/** The drive stage of the non-ladder types, straight from its formula. */
struct ReferenceSaturator
{
    // last holds the previous driven input and lastF its logCosh, for the next divided difference.
    float last = 0.0f;
    double lastF = 0.0;

    float process (float x, float drive)
    {
        // At drive 1 or below the input passes untouched, and last and lastF are not updated.
        if (drive <= 1.0f)
            return x;

        const auto u = drive * x;
        const auto F = referenceLogCosh (u);
        const auto du = static_cast<double> (u) - static_cast<double> (last);
        // The near-equal threshold is relative to |u| once |u| exceeds 1, so large inputs do not
        // fall back to the midpoint tanh on ordinary steps.
        auto y = std::abs (du) > std::max (std::abs (static_cast<double> (u)), 1.0) * 0.00001
                     ? static_cast<float> ((F - lastF) / du)
                     : std::tanh (0.5f * (last + u));
        const auto m = 2.0f * std::max (std::abs (last), std::abs (u));
        // Adds half the step, scaled down by m⁴ + 1 so it fades for large values: last = 0, u =
        // 0.1 gives m = 0.2 and adds about 0.0499.
        y += 0.5f * (u - last) / (m * m * m * m + 1.0f);
        last = u;
        lastF = F;
        // Crossfade weight toward the dry input; it reaches 1 once drive exceeds about 1.122,
        // while drive 1.05 gives w ≈ 0.41.
        const auto w = std::min ((drive - 1.0f) * 8.195482f, 1.0f);
        return w >= 1.0f ? y / drive : (y / drive - x) * w + x;
    }
};

// Difference of the two bit patterns as integers, which counts the representable floats between
// them when both have the same sign, as in each call here.
int ulpDistance (float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy (&ia, &a, sizeof (ia));
    std::memcpy (&ib, &b, sizeof (ib));
    return std::abs (ia - ib);
}

TEST (KernelEquivalence, FastTanhAndLogCoshAgreeWithTheLibraryToRounding)
{
    int worst = 0;

    // 0x7f800000 is the pattern of +infinity, so this strides through positive finite floats only,
    // in steps of 4099 patterns.
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 4099)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        worst = std::max (worst, ulpDistance (fastTanh (x), std::tanh (x)));
        ASSERT_EQ (fastTanh (-x), -fastTanh (x)) << x;
        // The bound grows with |x| because logCosh itself grows about as fast as |x|.
        ASSERT_NEAR (logCosh (x), referenceLogCosh (x), 4.0e-16 * std::max (1.0, std::abs (static_cast<double> (x)))) << x;
    }

    EXPECT_LE (worst, 2);
    EXPECT_EQ (logCosh (0.0f), 0.0);
    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (KernelEquivalence, PrewarpTangentAgreesWithTheLibraryToRounding)
{
    // 0.49π stays just short of the tangent's pole at π/2.
    const auto top = 0.49f * 3.14159265358979f;
    int worstTan = 0, worstGain = 0;

    // Adding 1e-7 gets the sweep off zero; the factor then makes the steps geometric, so small
    // angles are dense.
    for (auto x = 0.0f; x <= top; x = x * 1.0001f + 1.0e-7f)
    {
        const auto t = std::tan (x);
        worstTan = std::max (worstTan, ulpDistance (prewarpTan (x), t));
        worstGain = std::max (worstGain, ulpDistance (prewarpOnePoleGain (x), t / (t + 1.0f)));
        ASSERT_EQ (prewarpTan (-x), -prewarpTan (x));
    }

    EXPECT_LE (worstTan, 1);
    EXPECT_LE (worstGain, 2);
}

// Resonance stays below the point of self-oscillation here: an oscillating loop amplifies any
// rounding difference into a phase drift, which says nothing about the formulas.
TEST (KernelEquivalence, LadderMatchesTheStageByStageFormula)
{
    // A fixed seed keeps every run of this test identical.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int run = 0; run < 120; ++run)
    {
        const auto type = run % 2 == 0 ? toIndex (FilterType::lp24) : toIndex (FilterType::hp24);
        // Log-uniform cutoff from 20 Hz up to 20·2¹² = 81920 Hz.
        const auto cutoff = 20.0f * std::pow (2.0f, 12.0f * unit (rng));
        const auto resonance = 0.85f * unit (rng);
        // Every third run has 0 dB, a drive of exactly 1.
        const auto driveDb = run % 3 == 0 ? 0.0f : 24.0f * unit (rng);
        const auto drive = std::pow (10.0f, driveDb / 20.0f);
        const auto level = 0.05f + 2.0f * unit (rng);
        // Half the runs move the cutoff each sample.
        const auto moving = run % 4 < 2;

        FilterSlot slot;
        slot.prepare (oversampledRate);
        slot.setCoefficients (type, 0, cutoff, resonance, drive);
        // The copy starts the reference from the slot's own coefficients and cleared states.
        auto reference = slot.ladders[0];

        double peak = 0.0, worst = 0.0;

        for (int n = 0; n < 3000; ++n)
        {
            if (moving)
            {
                // Cutoff swings ±50% slowly; only g changes, so it alone is copied to the
                // reference.
                slot.setCoefficients (type, 0, cutoff * (1.0f + 0.5f * std::sin (0.003f * static_cast<float> (n))), resonance, drive);
                reference.g = slot.ladders[0].g;
            }

            const auto x = level * (0.7f * std::sin (0.02f * static_cast<float> (n)) + 0.6f * (unit (rng) - 0.5f));
            const auto y = slot.processSample (type, 0, x, 0.0f, 0.0f, drive);
            const auto r = referenceLadderSample (reference, x, type == toIndex (FilterType::hp24));
            peak = std::max (peak, std::abs (static_cast<double> (r)));
            worst = std::max (worst, std::abs (static_cast<double> (y) - r));
        }

        // Error bounded relative to the reference peak, with an absolute floor of 1e-5 for quiet
        // runs.
        EXPECT_LE (worst, 1.0e-5 * std::max (peak, 1.0))
            << "type " << type << ", cutoff " << cutoff << ", res " << resonance << ", drive " << driveDb << " dB";
    }
}

// The block engine runs the ladders of both channels side by side in SIMD lanes, with its own
// evaluation of the cutoff glide, the drive ramp and the transcendental functions. Each lane must
// follow the stage-by-stage formula on its own input, at its own gliding cutoff, in the build for
// every x86-64 processor and, where this one has them, in the ones with AVX2 and fused multiply-add
// and with AVX-512.
class SideBySideLadders : public ::testing::TestWithParam<LadderPairBuild> {};

TEST_P (SideBySideLadders, MatchTheFormulaPerChannel)
{
    const auto wide = GetParam();

    // Builds whose instructions this processor lacks are skipped, not failed.
    if (! ladderPairHasBuild (wide))
        GTEST_SKIP() << "this processor lacks the instructions of this build";

    std::mt19937 rng (23);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    constexpr int stepLength = 64;
    constexpr int numSteps = 60;

    for (int run = 0; run < 48; ++run)
    {
        const auto type = run % 2 == 0 ? toIndex (FilterType::lp24) : toIndex (FilterType::hp24);
        // Every sixth run is mono, so the second lane is left unused.
        const auto numChannels = run % 6 == 5 ? 1 : 2;
        const auto resonance = 0.85f * unit (rng);
        const auto maxDriveDb = run % 3 == 0 ? 0.0f : 24.0f * unit (rng);
        const auto level = 0.05f + 2.0f * unit (rng);
        const auto gliding = run % 4 < 2;
        // A trial on a throwaway slot, input and output sharing one buffer, to learn whether this
        // build has a vector form for the type at all.
        const bool supported = [&]
        {
            FilterSlot probe;
            probe.prepare (oversampledRate);
            float buffer[stepLength] {};
            float* channels[] { buffer, buffer };
            return runLadderPair (probe, toFilterType (type), channels, channels, 1, stepLength, LadderStepGlide {}, wide);
        }();

        if (! supported)
            GTEST_SKIP() << "no vector form in this build";

        // coefficientSource mirrors slot's coefficients and is glided sample by sample to give the
        // reference its per-sample g without disturbing slot.
        FilterSlot slot, coefficientSource;
        slot.prepare (oversampledRate);
        coefficientSource.prepare (oversampledRate);
        LadderFilter reference[2];
        // Each channel starts at its own cutoff between 20 Hz and 20·2¹⁰ = 20480 Hz.
        float log2Cutoff[2] { std::log2 (20.0f) + 10.0f * unit (rng), std::log2 (20.0f) + 10.0f * unit (rng) };
        auto drive = std::pow (10.0f, maxDriveDb * unit (rng) / 20.0f);
        double peak = 0.0, worst = 0.0;

        for (int step = 0; step < numSteps; ++step)
        {
            LadderStepGlide glide;
            glide.stepLength = stepLength;
            glide.previousDrive = drive;
            // Drive changes only every fifth step and ramps linearly across it.
            const auto driveEnd = step % 5 == 0 ? std::pow (10.0f, maxDriveDb * unit (rng) / 20.0f) : drive;
            glide.driveSlope = (driveEnd - drive) / static_cast<float> (stepLength);

            for (int ch = 0; ch < 2; ++ch)
            {
                // A random walk of up to ±0.3 octave per step, clamped to 20 Hz to 20 kHz.
                const auto next = gliding ? std::clamp (log2Cutoff[ch] + 0.6f * (unit (rng) - 0.5f), std::log2 (20.0f), std::log2 (20000.0f))
                                          : log2Cutoff[ch];
                glide.changed[ch] = next != log2Cutoff[ch];
                glide.startLog2Cutoff[ch] = log2Cutoff[ch];
                glide.endLog2Cutoff[ch] = next;
                glide.endCutoffHz[ch] = std::exp2 (next);
                log2Cutoff[ch] = next;

                const auto warped = warpCutoff (type, glide.endCutoffHz[ch], oversampledRate);
                // Both slots get the end-of-step coefficients; the reference takes k, knee
                // threshold and g from slot, and g is overwritten per sample below when the
                // channel glides.
                slot.setCoefficients (type, ch, warped, resonance, driveEnd);
                coefficientSource.setCoefficients (type, ch, warped, resonance, driveEnd);
                reference[ch].k = slot.ladders[ch].k;
                reference[ch].kneeThreshold = slot.ladders[ch].kneeThreshold;
                reference[ch].g = slot.ladders[ch].g;
            }

            float in[2][stepLength], out[2][stepLength];

            for (int n = 0; n < stepLength; ++n)
                for (int ch = 0; ch < 2; ++ch)
                    in[ch][n] = level * (0.7f * std::sin ((0.02f + 0.01f * static_cast<float> (ch)) * static_cast<float> (step * stepLength + n))
                                         + 0.6f * (unit (rng) - 0.5f));

            const float* inputs[] { in[0], in[1] };
            float* outputs[] { out[0], out[1] };
            ASSERT_TRUE (runLadderPair (slot, toFilterType (type), inputs, outputs, numChannels, stepLength, glide, wide));

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto slope = (glide.endLog2Cutoff[ch] - glide.startLog2Cutoff[ch]) / static_cast<float> (stepLength);

                // Sample k − 1 uses the cutoff k/stepLength along the glide, so the last sample
                // lands exactly on endCutoffHz.
                for (int k = 1; k <= stepLength; ++k)
                {
                    if (glide.changed[ch])
                    {
                        // The glide's exponent is summed in double: in float its rounding alone
                        // jitters the cutoff by about 1e-6, more than the kernels differ by.
                        const auto f = k == stepLength ? glide.endCutoffHz[ch]
                                                       : static_cast<float> (std::exp2 (static_cast<double> (glide.startLog2Cutoff[ch])
                                                                                        + k * static_cast<double> (slope)));
                        coefficientSource.glideCutoff (toFilterType (type), ch, warpCutoff (type, f, oversampledRate), 1.0f);
                        reference[ch].g = coefficientSource.ladders[ch].g;
                    }

                    // Drive ramps from previousDrive, floored at 1, with the ADAA blend taken from
                    // FilterSlot for that drive.
                    reference[ch].drive = std::max (glide.previousDrive + static_cast<float> (k) * glide.driveSlope, 1.0f);
                    reference[ch].adaaBlend = FilterSlot::ladderBlendFor (reference[ch].drive);
                    const auto r = referenceLadderSample (reference[ch], in[ch][k - 1], type == toIndex (FilterType::hp24));
                    peak = std::max (peak, std::abs (static_cast<double> (r)));
                    worst = std::max (worst, std::abs (static_cast<double> (out[ch][k - 1]) - r));
                }
            }

            // The next step's ramp starts from where this one ended.
            drive = driveEnd;
        }

        EXPECT_LE (worst, 1.0e-5 * std::max (peak, 1.0))
            << "type " << type << ", channels " << numChannels << ", res " << resonance << ", drive up to " << maxDriveDb
            << " dB, gliding " << gliding << ", build " << static_cast<int> (wide);
    }
}

// A NaN reaching one channel's loop (in the knee, the antiderivative and the integrators) clears
// that channel's ladder only: the sample it arrives in comes out non-finite, the channel then runs
// on from cleared states, and the other channel carries on as if nothing had happened.
TEST_P (SideBySideLadders, ANonFiniteInputClearsOnlyItsOwnChannel)
{
    const auto build = GetParam();

    if (! ladderPairHasBuild (build))
        GTEST_SKIP() << "this processor lacks the instructions of this build";

    constexpr int stepLength = 64;

    for (const auto type : { FilterType::lp24, FilterType::hp24 })
    {
        for (const auto driveDb : { 0.0f, 12.0f })
        {
            const auto drive = std::pow (10.0f, driveDb / 20.0f);
            // Identical slots; only hit later receives the NaN, so clean gives the expected output
            // of both channels.
            FilterSlot hit, clean;

            for (auto* slot : { &hit, &clean })
            {
                slot->prepare (oversampledRate);

                for (int ch = 0; ch < 2; ++ch)
                    slot->setCoefficients (toIndex (type), ch, 900.0f, 0.8f, drive);
            }

            LadderStepGlide glide;
            glide.stepLength = stepLength;
            glide.previousDrive = drive;

            for (int step = 0; step < 6; ++step)
            {
                float in[2][stepLength], outHit[2][stepLength], outClean[2][stepLength];

                for (int n = 0; n < stepLength; ++n)
                    for (int ch = 0; ch < 2; ++ch)
                        in[ch][n] = 1.5f * std::sin (0.03f * static_cast<float> ((step * stepLength + n) * (ch + 1)));

                const float* cleanInputs[] { in[0], in[1] };
                float* cleanOutputs[] { outClean[0], outClean[1] };
                ASSERT_TRUE (runLadderPair (clean, type, cleanInputs, cleanOutputs, 2, stepLength, glide, build));

                // The clean run has already consumed this step's input, so the NaN reaches hit
                // alone.
                if (step == 2)
                    in[0][20] = std::numeric_limits<float>::quiet_NaN();

                const float* hitInputs[] { in[0], in[1] };
                float* hitOutputs[] { outHit[0], outHit[1] };
                ASSERT_TRUE (runLadderPair (hit, type, hitInputs, hitOutputs, 2, stepLength, glide, build));

                for (int n = 0; n < stepLength; ++n)
                {
                    // Channel 1 must match the clean run at every sample, before and after the
                    // NaN.
                    EXPECT_NEAR (outHit[1][n], outClean[1][n], 1.0e-5f * std::max (1.0f, std::abs (outClean[1][n])))
                        << "type " << toIndex (type) << ", drive " << driveDb << " dB, step " << step << ", sample " << n;

                    const auto arrives = step == 2 && n == 20;
                    // Channel 0 is non-finite exactly at the NaN sample and finite at every other,
                    // including all later ones.
                    EXPECT_EQ (std::isfinite (outHit[0][n]), ! arrives)
                        << "type " << toIndex (type) << ", drive " << driveDb << " dB, step " << step << ", sample " << n;
                }
            }

            // After six steps channel 0's integrators and stored antiderivative must have been
            // cleared back to finite values.
            for (const auto value : hit.ladders[0].stages)
                EXPECT_TRUE (std::isfinite (value));

            EXPECT_TRUE (std::isfinite (hit.ladders[0].lastAntiderivative));
        }
    }
}

// Test-name suffixes indexed by the enum's integer value; gtest allows only letters, digits and
// underscores in these.
std::string nameOfBuild (const ::testing::TestParamInfo<LadderPairBuild>& info)
{
    constexpr const char* buildNames[] { "Sse2", "Avx2Fma", "Avx512" };
    return buildNames[static_cast<int> (info.param)];
}
} // namespace

// In the build's own namespace, not the file's anonymous one: the test framework finds a printer by the type.
void PrintTo (LadderPairBuild build, std::ostream* out)
{
    // Readable names for failure messages, indexed the same way.
    constexpr const char* buildNames[] { "SSE2", "AVX2 with FMA", "AVX-512" };
    *out << buildNames[static_cast<int> (build)];
}

namespace
{
// One instance per build; those this processor cannot run skip themselves at runtime.
INSTANTIATE_TEST_SUITE_P (KernelEquivalence, SideBySideLadders,
                          ::testing::Values (LadderPairBuild::sse2, LadderPairBuild::avx2Fma, LadderPairBuild::avx512),
                          nameOfBuild);

// With a still cutoff and no drive the engine runs the state-variable types of both channels side
// by side; it performs the scalar kernel's operations in the same order, so the two agree exactly,
// a non-finite input included (it clears only its own channel).
TEST (KernelEquivalence, SideBySideStateVariableFiltersMatchTheScalarKernelExactly)
{
    constexpr int length = 64;

    for (const auto type : { FilterType::lp12, FilterType::hp12, FilterType::band, FilterType::notch })
    {
        for (const auto numChannels : { 1, 2 })
        {
            FilterSlot vector, scalar;
            vector.prepare (oversampledRate);
            scalar.prepare (oversampledRate);

            for (int ch = 0; ch < 2; ++ch)
                for (auto* slot : { &vector, &scalar })
                    slot->setCoefficients (toIndex (type), ch, 300.0f + 4000.0f * static_cast<float> (ch), 0.7f, 1.0f);

            for (int block = 0; block < 20; ++block)
            {
                float in[2][length], out[2][length];

                for (int n = 0; n < length; ++n)
                    for (int ch = 0; ch < 2; ++ch)
                        in[ch][n] = std::sin (0.05f * static_cast<float> ((block * length + n) * (ch + 1)));

                // A NaN in channel 0 at block 7, sample 10, to check that the vector form clears
                // that channel as the scalar one does.
                if (block == 7)
                    in[0][10] = std::numeric_limits<float>::quiet_NaN();

                const float* inputs[] { in[0], in[1] };
                float* outputs[] { out[0], out[1] };

                if (! runStateVariablePair (vector, inputs, outputs, numChannels, length))
                    GTEST_SKIP() << "no vector form in this build";

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    for (int n = 0; n < length; ++n)
                    {
                        const auto expected = scalar.processSample (toIndex (type), ch, in[ch][n], 0.0f, 0.0f, 1.0f);
                        // Compared bit for bit, so a non-finite output must carry the same bits in
                        // both.
                        ASSERT_EQ (std::bit_cast<std::uint32_t> (out[ch][n]), std::bit_cast<std::uint32_t> (expected))
                            << "type " << toIndex (type) << ", channels " << numChannels << ", block " << block << ", sample " << n;
                    }
                }
            }

            // Both filters' states must be finite again after the NaN.
            EXPECT_TRUE (std::isfinite (vector.svfs[0].ic1eq) && std::isfinite (vector.svfs[1].ic2eq));
        }
    }
}

TEST (KernelEquivalence, SaturatorMatchesItsFormula)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int run = 0; run < 40; ++run)
    {
        const auto drive = std::pow (10.0f, 24.0f * unit (rng) / 20.0f);
        const auto level = 0.01f + 3.0f * unit (rng);

        FilterSlot slot;
        slot.prepare (oversampledRate);
        ReferenceSaturator reference;
        double worst = 0.0;

        for (int n = 0; n < 2000; ++n)
        {
            // Runs of equal samples take the near-equal branch as well.
            const auto x = n % 50 < 5 ? level * 0.3f : level * (unit (rng) - 0.5f);
            const auto y = slot.saturate (0, x, drive);
            const auto r = reference.process (x, drive);
            // Relative error for outputs above magnitude 1, absolute below it.
            worst = std::max (worst, std::abs (static_cast<double> (y) - r) / std::max (1.0f, std::abs (r)));
        }

        EXPECT_LE (worst, 1.0e-6) << "drive " << drive << ", level " << level;
    }
}
} // namespace
} // namespace zephra
