#include "plugin/LadderPair.h"

#include "plugin/FilterMath.h"
#include "plugin/FilterType.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// The vector form is written for the two double lanes of SSE2, which every x86-64 processor has.
#if JUCE_USE_SIMD && JUCE_INTEL && ! defined (__AVX2__)
 #define ZEPHRA_LADDER_PAIR_SSE2 1
#else
 #define ZEPHRA_LADDER_PAIR_SSE2 0
#endif

namespace zephra
{
#if ZEPHRA_LADDER_PAIR_SSE2
namespace
{
    using Lanes = juce::dsp::SIMDRegister<double>;
    using Mask = Lanes::vMaskType;
    static_assert (Lanes::size() == 2);

    constexpr auto numLanes = FilterSlot::numChannels;

    //==============================================================================
    // What SIMDRegister leaves to the native type.
    Lanes divide (Lanes a, Lanes b) noexcept { return Lanes::fromNative (_mm_div_pd (a.value, b.value)); }

    Lanes select (Mask condition, Lanes ifTrue, Lanes ifFalse) noexcept
    {
        const auto m = _mm_castsi128_pd (condition.value);
        return Lanes::fromNative (_mm_or_pd (_mm_and_pd (m, ifTrue.value), _mm_andnot_pd (m, ifFalse.value)));
    }

    bool anyLane (Mask condition) noexcept { return _mm_movemask_pd (_mm_castsi128_pd (condition.value)) != 0; }

    Lanes signBits() noexcept { return Lanes::fromNative (_mm_set1_pd (-0.0)); }
    Lanes magnitude (Lanes a) noexcept { return Lanes::fromNative (_mm_andnot_pd (signBits().value, a.value)); }

    Lanes withSignOf (Lanes positive, Lanes sign) noexcept
    {
        return Lanes::fromNative (_mm_or_pd (positive.value, _mm_and_pd (signBits().value, sign.value)));
    }

    // NaN in `a` comes through; SSE's max returns its second operand when one is NaN.
    Lanes atLeast (double lowest, Lanes a) noexcept { return Lanes::max (Lanes::expand (lowest), a); }

    Lanes pair (double lane0, double lane1) noexcept { return Lanes::fromNative (_mm_set_pd (lane1, lane0)); }

    // Reads a lane by value; SIMDRegister's writable element proxy is kept out of conversions.
    double laneOf (Lanes v, int lane) noexcept { return v.get (static_cast<size_t> (lane)); }
    float floatLaneOf (Lanes v, int lane) noexcept { return static_cast<float> (laneOf (v, lane)); }

    std::uint64_t bitsOfLane (__m128i bits, int lane) noexcept
    {
        return static_cast<std::uint64_t> (_mm_cvtsi128_si64 (lane == 0 ? bits : _mm_unpackhi_epi64 (bits, bits)));
    }

    //==============================================================================
    // The kernels' exponential and tanh (FilterMath.h), step for step, in both lanes; inlined so
    // the sample loop can overlap them with the rest of the step.
    [[gnu::always_inline]] inline Lanes expOfNonPositive (Lanes x) noexcept
    {
        constexpr double stepsPerLn2 = 92.332482616893657;
        constexpr double roundingShifter = 6755399441055744.0;
        constexpr double stepHigh = 6.93147180369123816490e-01 / 64;
        constexpr double stepLow = 1.90821492927058770002e-10 / 64;
        constexpr double lowestArgument = -700.0;

        x = atLeast (lowestArgument, x);

        const auto shifted = x * stepsPerLn2 + roundingShifter;
        const auto n = shifted - roundingShifter;
        const auto r = (x - n * stepHigh) - n * stepLow;

        const auto r2 = r * r;
        const auto r4 = r2 * r2;
        const auto low = r + r2 * (Lanes::expand (1.0 / 2.0) + r * (1.0 / 6.0));
        const auto high = (Lanes::expand (1.0 / 24.0) + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0);
        const auto expRMinusOne = low + r4 * high;

        // steps = 64 k + j; (steps >> 6) << 52 is (steps & ~63) << 46, which SSE2 has.
        const auto steps = _mm_sub_epi64 (_mm_castpd_si128 (shifted.value), _mm_set1_epi64x (std::bit_cast<std::int64_t> (roundingShifter)));
        const auto powerOfTwo = _mm_slli_epi64 (_mm_and_si128 (steps, _mm_set1_epi64x (~std::int64_t { 63 })), 46);
        const auto tabulated = _mm_set_pd (detail::exp2Table[bitsOfLane (steps, 1) & 63u],
                                           detail::exp2Table[bitsOfLane (steps, 0) & 63u]);
        const auto scale = Lanes::fromNative (_mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (tabulated), powerOfTwo)));
        return scale + scale * expRMinusOne;
    }

    //==============================================================================
    /** A function of m in [0, 20] as one polynomial per row of width 1/4 in m, so that the loop's
        transcendental functions are a table read and a short polynomial. Each row interpolates
        at the Chebyshev points of its interval, computed in extended precision when the module
        loads; past 20 the functions tabulated here have settled to within 1e-17.
    */
    template <int coefficientsPerRow>
    struct PolynomialTable
    {
        static constexpr int rowsPerUnit = 4;
        static constexpr double top = 20.0;
        static constexpr int numRows = static_cast<int> (top) * rowsPerUnit + 1;
        static constexpr int numCoefficients = coefficientsPerRow;
        static_assert (numCoefficients == 8 || numCoefficients == 12);

        static constexpr auto rowSize = static_cast<std::size_t> (numCoefficients);

        struct alignas (16) Row { double c[rowSize]; };
        Row rows[numRows];

        template <typename Function>
        static PolynomialTable build (Function f) noexcept
        {
            using Extended = long double;
            constexpr Extended pi = 3.14159265358979323846264338327950288L;
            constexpr Extended halfWidth = 0.5L / rowsPerUnit;
            constexpr int n = numCoefficients;

            PolynomialTable table {};

            for (int j = 0; j < numRows; ++j)
            {
                const auto centre = static_cast<Extended> (j) / rowsPerUnit;
                Extended values[rowSize], chebyshev[rowSize], monomial[rowSize] {};

                for (int i = 0; i < n; ++i)
                    values[i] = f (centre + halfWidth * std::cos (pi * (static_cast<Extended> (i) + 0.5L) / n));

                for (int k = 0; k < n; ++k)
                {
                    Extended sum = 0.0L;

                    for (int i = 0; i < n; ++i)
                        sum += values[i] * std::cos (pi * static_cast<Extended> (k) * (static_cast<Extended> (i) + 0.5L) / n);

                    chebyshev[k] = sum * (k == 0 ? 1.0L : 2.0L) / n;
                }

                // The Chebyshev series in x = d / halfWidth as powers of x (T(k+1) = 2x T(k) - T(k-1)).
                Extended before[rowSize] {}, current[rowSize] {};
                before[0] = 1.0L;
                current[1] = 1.0L;
                monomial[0] = chebyshev[0];
                monomial[1] = chebyshev[1];

                for (int k = 2; k < n; ++k)
                {
                    Extended next[rowSize] {};

                    for (int i = 0; i < n; ++i)
                        next[i] = (i > 0 ? 2.0L * current[i - 1] : 0.0L) - before[i];

                    for (int i = 0; i < n; ++i)
                    {
                        monomial[i] += chebyshev[k] * next[i];
                        before[i] = current[i];
                        current[i] = next[i];
                    }
                }

                auto scale = 1.0L;

                for (int k = 0; k < n; ++k, scale *= halfWidth)
                    table.rows[j].c[k] = static_cast<double> (monomial[k] / scale);
            }

            return table;
        }

        /** The polynomial of m's row at m >= 0, held at the table's top. NaN stays NaN (its row is
            any row; the index is held within the table whatever the argument).
        */
        [[gnu::always_inline]] Lanes operator() (Lanes m) const noexcept
        {
            constexpr double roundingShifter = 6755399441055744.0;
            constexpr auto lastRow = static_cast<std::uint64_t> (numRows - 1);

            const auto held = Lanes::min (Lanes::expand (top), m);   // NaN, the second operand, comes through
            const auto shifted = held * static_cast<double> (rowsPerUnit) + roundingShifter;
            const auto d = held - (shifted - roundingShifter) * (1.0 / rowsPerUnit);
            const auto bits = _mm_castpd_si128 (shifted.value);
            const auto* row0 = rows[std::min (bitsOfLane (bits, 0) & 0xffu, lastRow)].c;
            const auto* row1 = rows[std::min (bitsOfLane (bits, 1) & 0xffu, lastRow)].c;

            // Coefficients 2i and 2i + 1 of both rows, one lane each.
            Lanes even[rowSize / 2], odd[rowSize / 2];

            for (int i = 0; i < numCoefficients / 2; ++i)
            {
                const auto pair0 = _mm_load_pd (row0 + 2 * i);
                const auto pair1 = _mm_load_pd (row1 + 2 * i);
                even[i] = Lanes::fromNative (_mm_unpacklo_pd (pair0, pair1));
                odd[i] = Lanes::fromNative (_mm_unpackhi_pd (pair0, pair1));
            }

            // Estrin's scheme: three or four multiply-adds deep instead of seven or eleven.
            const auto d2 = d * d;
            const auto d4 = d2 * d2;
            const auto p0 = even[0] + odd[0] * d;
            const auto p1 = even[1] + odd[1] * d;
            const auto p2 = even[2] + odd[2] * d;
            const auto p3 = even[3] + odd[3] * d;
            const auto q0 = p0 + p1 * d2;
            const auto q1 = p2 + p3 * d2;

            if constexpr (numCoefficients == 8)
            {
                return q0 + q1 * d4;
            }
            else
            {
                const auto p4 = even[4] + odd[4] * d;
                const auto p5 = even[5] + odd[5] * d;
                const auto q2 = p4 + p5 * d2;
                return (q0 + q1 * d4) + q2 * (d4 * d4);
            }
        }
    };

    // Built when the module loads, so the audio thread never waits on a first-use guard.
    // log1p (exp (-2 m)) to about 1e-16, all its rounding leaves.
    const auto logCoshTail = PolynomialTable<12>::build ([] (long double m) { return std::log1p (std::exp (-2.0L * m)); });

    // tanh m - 1 to about 1e-11, for the knee, where float rounding is what counts.
    const auto kneeTanhLessOne = PolynomialTable<8>::build ([] (long double m) { return -2.0L / (std::exp (2.0L * m) + 1.0L); });

    /** log cosh a = |a| - ln 2 + log1p (exp (-2 |a|)), the last term from the table. NaN stays NaN. */
    [[gnu::always_inline]] inline Lanes logCosh (Lanes a) noexcept
    {
        constexpr double ln2 = 0.6931471805599453;
        const auto m = magnitude (a);
        return (m - ln2) + logCoshTail (m);
    }

    /** tanh of a non-negative argument for the knee's curve. Infinity gives 1, NaN stays NaN. */
    [[gnu::always_inline]] inline Lanes kneeTanh (Lanes a) noexcept
    {
        return kneeTanhLessOne (a) + 1.0;
    }

    /** tanh of a non-negative argument as (1 - e^-2a) / (1 + e^-2a): exact to double rounding in
        absolute terms, which is what the knee and the blend need. NaN stays NaN.
    */
    [[gnu::always_inline]] inline Lanes tanhOfNonNegative (Lanes a) noexcept
    {
        const auto e = expOfNonPositive (a * -2.0);
        return divide (Lanes::expand (1.0) - e, Lanes::expand (1.0) + e);
    }

    [[gnu::always_inline]] inline Lanes tanh (Lanes a) noexcept { return withSignOf (tanhOfNonNegative (magnitude (a)), a); }

    //==============================================================================
    /** The per-sample coefficients of both ladders. */
    struct Coefficients
    {
        Lanes g, g2, g3, g4, feedback;

        static Coefficients of (Lanes g, Lanes k) noexcept
        {
            const auto g2 = g * g;
            return { g, g2, g2 * g, g2 * g2, divide (k, k * (g2 * g2) + 1.0) };
        }
    };

    /** One sample of the four trapezoidal stages as one linear map, s' = M s + N y: stage i's
        output is y_i = G y_(i-1) + (1 - G) s_i and its state moves on to 2 y_i - s_i. M is lower
        triangular and constant along its diagonals, so four numbers hold it. Every new state
        is then a sum of products of the old ones, about two multiply-adds deep, with y entering
        last; the stage-by-stage form puts the four stages one behind the other.
    */
    struct StateStep
    {
        Lanes m0, m1, m2, m3;       // M's diagonals: 1 - 2G, then 2 G^n (1 - G)
        Lanes n1, n2, n3, n4;       // N: 2 G^i

        static StateStep of (const Coefficients& c) noexcept
        {
            const auto m1 = c.g * (Lanes::expand (1.0) - c.g) * 2.0;
            const auto m2 = m1 * c.g;
            return { Lanes::expand (1.0) - c.g * 2.0, m1, m2, m2 * c.g, c.g * 2.0, c.g2 * 2.0, c.g3 * 2.0, c.g4 * 2.0 };
        }
    };

    /** The next sample's loop input through this sample's state step: its state part,
        stateGain' (G'^3 s1' + G'^2 s2' + G' s3' + s4'), written out in the states before the step
        and in y, u' = inputPart' - sum (beta_j s_j) - yGain y. The states' part is ready before
        y, which is then one multiply-add away from the next loop input.
    */
    struct NextInput
    {
        Lanes beta1, beta2, beta3, beta4, yGain;

        static NextInput of (const StateStep& t, const Coefficients& next, Lanes nextStateGain) noexcept
        {
            const auto& G = next.g;
            const auto& G2 = next.g2;
            const auto& G3 = next.g3;
            const auto& sg = nextStateGain;
            return { sg * ((G3 * t.m0 + G2 * t.m1) + (G * t.m2 + t.m3)),
                     sg * ((G2 * t.m0 + G * t.m1) + t.m2),
                     sg * (G * t.m0 + t.m1),
                     sg * t.m0,
                     sg * ((G3 * t.n1 + G2 * t.n2) + (G * t.n3 + t.n4)) };
        }
    };

    /** The one-pole gain of the ladders for the cutoffs the glide reaches at one sample. */
    struct GainGlide
    {
        Lanes cutoff, ratio, end, log2Cutoff, log2Ratio, log2End;
        Lanes compensation, warpLimit, ladderLimit, radiansPerHz;
        bool bends = false;
        double bendCurvature = 0.0;

        static constexpr double log2WarpStart = 13.965784284662087;    // log2 (16000)
        static constexpr double log2WarpTop = 0.32192809488736235;     // log2 (1.25): 20 kHz over 16 kHz
        static constexpr double ln2 = 0.6931471805599453;
        static constexpr double scaleExponent = 17.0;                   // 2^17 lies above any warped cutoff

        Lanes gainAt (int k, int last) noexcept
        {
            // The glide in log frequency as a recurrence, landing exactly on the step's cutoff.
            cutoff = cutoff * ratio;
            auto c = k == last ? end : cutoff;

            if (bends)
            {
                // The low-pass's bend above 16 kHz, in log frequency (warpCutoff's curve):
                // w = (max (S, P) - P) q^2 + q P with q = min (log2 (f / 16 kHz) / P, 1); lanes
                // below 16 kHz keep the glide's own value.
                log2Cutoff = log2Cutoff + log2Ratio;
                const auto over = (k == last ? log2End : log2Cutoff) - log2WarpStart;
                const auto q = Lanes::max (Lanes::expand (0.0), Lanes::min (over * (1.0 / log2WarpTop), Lanes::expand (1.0)));
                const auto w = q * q * bendCurvature + q * log2WarpTop;
                const auto bent = expOfNonPositive ((w + (log2WarpStart - scaleExponent)) * ln2) * std::exp2 (scaleExponent);
                c = select (Lanes::greaterThan (over, Lanes::expand (0.0)), bent, c);
            }
            else
            {
                c = Lanes::min (c, warpLimit);
            }

            const auto radians = Lanes::min (c * compensation, ladderLimit) * radiansPerHz;

            // t / (1 + t) from the rational form of tan, as prewarpOnePoleGain has it.
            const auto z = radians * radians;
            const auto numerator = radians * ((((z * 55.0 - 25740.0) * z + 2837835.0) * z - 91891800.0) * z + 654729075.0);
            const auto denominator = ((((Lanes::expand (1485.0) - z) * z - 315315.0) * z + 18918900.0) * z - 310134825.0) * z + 654729075.0;
            return divide (numerator, numerator + denominator);
        }
    };

    constexpr double warpStartHz = 16000.0;
    constexpr double warpCeilingHz = 79380.0;          // the low-passes' top at 44.1 kHz
    constexpr double hostRateLimit = 0.45 * 0.25;      // of the oversampled rate
    constexpr double ladderCutoffLimit = 0.45;         // of the oversampled rate
    constexpr double pi = 3.14159265358979;

/** Whether a step's drive ramp reaches the anti-aliased tanh: its blend is 0 for a whole step only
    when the drive is at most 1 at both ends.
*/
bool blendRunsIn (const LadderStepGlide& glide) noexcept
{
    const auto endDrive = glide.previousDrive + static_cast<float> (glide.stepLength) * glide.driveSlope;
    return FilterSlot::ladderBlendFor (std::max (glide.previousDrive, endDrive)) > 0.0f;
}

bool cutoffMovesIn (const LadderStepGlide& glide, int lanesInUse) noexcept
{
    return glide.changed[0] || (lanesInUse > 1 && glide.changed[1]);
}

// One build of the step per combination of tap, blend and glide, so each sample loop carries only
// its own work and keeps its values in registers.
template <bool highPass, bool blendRuns, bool moving>
[[gnu::always_inline]] inline void runLadderStep (FilterSlot& slot, const float* const* input,
                                                 float* const* output, int numChannels, int numSamples,
                                                 const LadderStepGlide& glide) noexcept
{
    const auto type = highPass ? FilterType::hp24 : FilterType::lp24;
    const auto lanesInUse = std::clamp (numChannels, 1, numLanes);

    // With one channel the second lane runs a copy of the first, which is then dropped.
    auto channelOf = [lanesInUse] (int lane) { return lane < lanesInUse ? lane : 0; };

    const auto& l0 = slot.ladders[channelOf (0)];
    const auto& l1 = slot.ladders[channelOf (1)];
    auto s1 = pair (l0.stages[0], l1.stages[0]);
    auto s2 = pair (l0.stages[1], l1.stages[1]);
    auto s3 = pair (l0.stages[2], l1.stages[2]);
    auto s4 = pair (l0.stages[3], l1.stages[3]);
    auto last = pair (l0.lastInput, l1.lastInput);
    auto lastF = pair (l0.lastAntiderivative, l1.lastAntiderivative);
    const auto k = pair (l0.k, l1.k);
    const auto threshold = pair (l0.kneeThreshold, l1.kneeThreshold);
    const auto inverseThreshold = divide (Lanes::expand (1.0), threshold);
    const auto inputGain = highPass ? Lanes::expand (1.0) : k + 1.0;

    // When the blend is on the antiderivative follows every sample, so an unprimed ladder needs
    // its memory rebuilt once here.
    if (blendRuns && ! (l0.primed && l1.primed))
    {
        const auto rebuilt = logCosh (last);
        lastF = pair (l0.primed ? laneOf (lastF, 0) : laneOf (rebuilt, 0), l1.primed ? laneOf (lastF, 1) : laneOf (rebuilt, 1));
    }

    auto coefficients = Coefficients::of (pair (l0.g, l1.g), k);
    GainGlide gains;

    if constexpr (moving)
    {
        const auto fs = slot.sampleRate;
        const auto lp = type == FilterType::lp24;
        double start[numLanes], ratio[numLanes], end[numLanes], compensation[numLanes], slopeLog[numLanes];
        auto top = 0.0f;

        for (int lane = 0; lane < numLanes; ++lane)
        {
            const auto ch = channelOf (lane);
            const auto from = glide.changed[ch] ? glide.startLog2Cutoff[ch] : glide.endLog2Cutoff[ch];
            const auto slope = (glide.endLog2Cutoff[ch] - from) / static_cast<float> (glide.stepLength);
            start[lane] = glide.changed[ch] ? std::exp2 (static_cast<double> (from)) : static_cast<double> (glide.endCutoffHz[ch]);
            ratio[lane] = std::exp2 (static_cast<double> (slope));
            end[lane] = glide.endCutoffHz[ch];
            const auto factor = static_cast<double> (slot.ladderCompensation[ch]);
            compensation[lane] = lp ? 1.0 / factor : factor;
            slopeLog[lane] = static_cast<double> (slope);
            top = std::max ({ top, from, glide.endLog2Cutoff[ch] });
        }

        // Below 16 kHz the bend leaves every lane alone (either way gives the same gains), so
        // its logarithms are only worked out for a step that reaches it.
        gains.bends = lp && static_cast<double> (top) > GainGlide::log2WarpStart;

        if (gains.bends)
        {
            double startLog[numLanes], endLog[numLanes];

            for (int lane = 0; lane < numLanes; ++lane)
            {
                const auto ch = channelOf (lane);
                endLog[lane] = std::log2 (end[lane]);
                startLog[lane] = glide.changed[ch] ? static_cast<double> (glide.startLog2Cutoff[ch]) : endLog[lane];
            }

            gains.log2Cutoff = pair (startLog[0], startLog[1]);
            gains.log2End = pair (endLog[0], endLog[1]);
            gains.log2Ratio = pair (slopeLog[0], slopeLog[1]);
            const auto ceiling = static_cast<float> (std::min (ladderCutoffLimit * fs, warpCeilingHz));
            const auto topBend = std::log2 (static_cast<double> (ceiling) / warpStartHz);
            gains.bendCurvature = std::max (topBend, GainGlide::log2WarpTop) - GainGlide::log2WarpTop;
        }

        gains.cutoff = pair (start[0], start[1]);
        gains.ratio = pair (ratio[0], ratio[1]);
        gains.end = pair (end[0], end[1]);
        gains.compensation = pair (compensation[0], compensation[1]);
        gains.warpLimit = Lanes::expand (lp ? std::numeric_limits<double>::max() : hostRateLimit * fs);
        gains.ladderLimit = Lanes::expand (std::min (ladderCutoffLimit * fs,
                                                     static_cast<double> (FilterSlot::maximumCutoffRatio) * fs));
        gains.radiansPerHz = Lanes::expand (pi / fs);
    }

    float drive = l0.drive;
    float blend = l0.adaaBlend;
    auto g = coefficients.g;

    // Everything that depends on the coefficients, the drive and the input, not on the
    // integrators, is worked out for a run of samples first, in a loop without a feedback path
    // of its own; the sample loop then only reads it. With the cutoff and the drive both held,
    // one set of gains serves every sample.
    const auto driveMoves = glide.driveSlope != 0.0f;
    const auto gainsPerSample = moving || driveMoves;

    struct SampleGains
    {
        Coefficients c;
        Lanes stateGain;
        StateStep step;
        NextInput next;
        double driveGain, keep, share;
    };

    constexpr int runLength = 32;
    SampleGains gainsOf[runLength];
    Lanes inputParts[runLength];

    // Written field by field in place: a copy of the whole set through a temporary reads back
    // wide what was just stored narrow, which the processor cannot forward.
    auto driveGain = 1.0, keep = 1.0, share = 0.0;

    auto setGains = [&] (SampleGains& out, int step, const Coefficients& c)
    {
        if (driveMoves || step == 1)
        {
            drive = std::max (glide.previousDrive + static_cast<float> (step) * glide.driveSlope, 1.0f);
            blend = FilterSlot::ladderBlendFor (drive);
            driveGain = static_cast<double> (drive);
            const auto inverseDrive = 1.0 / driveGain;
            keep = (1.0 - static_cast<double> (blend)) * inverseDrive;
            share = static_cast<double> (blend) * inverseDrive;
        }

        // u = drive (x - (G^4 x + S) feedback), with S = (G^3 s1 + G^2 s2 + G s3 + s4) / (1 + G / (1 - G))
        // and 1 / (1 + G / (1 - G)) = 1 - G: an input part and a state part.
        out.c = c;
        out.stateGain = c.feedback * (Lanes::expand (1.0) - c.g) * driveGain;
        out.step = StateStep::of (c);
        out.driveGain = driveGain;
        out.keep = keep;
        out.share = share;
    };

    if (! gainsPerSample)
    {
        setGains (gainsOf[0], 1, coefficients);
        gainsOf[0].next = NextInput::of (gainsOf[0].step, coefficients, gainsOf[0].stateGain);
    }

    for (int start = 0; start < numSamples; start += runLength)
    {
        const auto length = std::min (runLength, numSamples - start);

        if (gainsPerSample)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto step = start + i + 1;

                if constexpr (moving)
                {
                    g = gains.gainAt (step, glide.stepLength);
                    coefficients = Coefficients::of (g, k);
                }

                setGains (gainsOf[i], step, coefficients);
            }

            for (int i = 0; i + 1 < length; ++i)
                gainsOf[i].next = NextInput::of (gainsOf[i].step, gainsOf[i + 1].c, gainsOf[i + 1].stateGain);
        }

        for (int i = 0; i < length; ++i)
        {
            const auto& c = gainsOf[gainsPerSample ? i : 0];
            const auto n = start + i;
            const auto x = pair (input[channelOf (0)][n], input[channelOf (1)][n]) * inputGain;
            inputParts[i] = (x - c.c.g4 * x * c.c.feedback) * c.driveGain;
        }

        auto loopInputFromStates = [&] (int i)
        {
            const auto& c = gainsOf[gainsPerSample ? i : 0];
            return inputParts[i] - ((c.c.g3 * s1 + c.c.g2 * s2) + (c.c.g * s3 + s4)) * c.stateGain;
        };

        auto u = loopInputFromStates (0);

        for (int i = 0; i < length; ++i)
        {
            const auto& gi = gainsOf[gainsPerSample ? i : 0];

            // The knee; a NaN takes the limited form and stays NaN.
            const auto level = magnitude (u);
            const auto within = Lanes::greaterThanOrEqual (threshold, level);

            auto y = u * gi.keep;

            // y = (limited + (t - limited) blend) / drive, t the anti-aliased tanh: the knee's
            // curve is scaled by the share it keeps beforehand, and the antiderivative's part is
            // one multiply-add after it. The knee's argument may be negative in a lane within
            // it; the table holds any argument to a row, and that lane keeps u.
            // With the blend on, the knee's curve is no longer than the antiderivative's path and
            // is evaluated in every sample, sparing the mispredicted branches of a loop that
            // hovers around the threshold; without it, the curve would lengthen the loop.
            if (blendRuns || _mm_movemask_pd (_mm_castsi128_pd (within.value)) != 3)
            {
                const auto over = level * inverseThreshold - 1.0;
                const auto kept = threshold * gi.keep;
                y = select (within, y, withSignOf (kept + kept * kneeTanh (over), u));
            }

            if constexpr (blendRuns)
            {
                const auto du = u - last;
                const auto Fu = logCosh (u);
                auto sharedT = (Fu - lastF) * divide (Lanes::expand (gi.share), du);
                const auto nearlyEqual = Lanes::lessThanOrEqual (magnitude (du), Lanes::expand (LadderFilter::adaaMinimumStep));

                if (anyLane (nearlyEqual))
                    sharedT = select (nearlyEqual, tanh ((u + last) * 0.5) * gi.share, sharedT);

                lastF = Fu;
                y = y + sharedT;
            }

            last = u;

            const auto& t = gi.step;
            const auto next1 = s1 * t.m0 + t.n1 * y;
            const auto next2 = (s1 * t.m1 + s2 * t.m0) + t.n2 * y;
            const auto next3 = (s1 * t.m2 + s2 * t.m1 + s3 * t.m0) + t.n3 * y;
            const auto next4 = ((s1 * t.m3 + s2 * t.m2) + (s3 * t.m1 + s4 * t.m0)) + t.n4 * y;

            // Each stage's output lies halfway between its state before and after the sample.
            const auto out = highPass ? y - (s1 + next1) * 2.0 + (s2 + next2) * 3.0 - (s3 + next3) * 2.0 + (s4 + next4) * 0.5
                                      : (s4 + next4) * 0.5;

            for (int lane = 0; lane < lanesInUse; ++lane)
                output[lane][start + i] = floatLaneOf (out, lane);

            const auto& ni = gi.next;
            const auto statePart = (s1 * ni.beta1 + s2 * ni.beta2) + (s3 * ni.beta3 + s4 * ni.beta4);
            s1 = next1;
            s2 = next2;
            s3 = next3;
            s4 = next4;

            // A non-finite value would otherwise stay in the integrators for good.
            const auto sum = (s1 + s2) + (s3 + s4);
            const auto finite = Lanes::equal (sum - sum, Lanes::expand (0.0));
            const auto cleared = _mm_movemask_pd (_mm_castsi128_pd (finite.value)) != 3;

            if (cleared)
            {
                const auto zero = Lanes::expand (0.0);
                s1 = select (finite, s1, zero);
                s2 = select (finite, s2, zero);
                s3 = select (finite, s3, zero);
                s4 = select (finite, s4, zero);
                last = select (finite, last, zero);
                lastF = select (finite, lastF, zero);
            }

            if (i + 1 == length)
                break;

            // The next loop input: the states' part, ready early, and y one multiply-add away.
            u = cleared ? loopInputFromStates (i + 1) : (inputParts[i + 1] - statePart) - ni.yGain * y;
        }
    }

    // The ladders keep their last input in single precision; the antiderivative must belong to
    // that value, or the next step's difference quotient would divide its rounding by a small step.
    last = Lanes::fromNative (_mm_cvtps_pd (_mm_cvtpd_ps (last.value)));

    if (blendRuns)
        lastF = logCosh (last);

    for (int lane = 0; lane < lanesInUse; ++lane)
    {
        auto& ladder = slot.ladders[lane];
        ladder.stages[0] = floatLaneOf (s1, lane);
        ladder.stages[1] = floatLaneOf (s2, lane);
        ladder.stages[2] = floatLaneOf (s3, lane);
        ladder.stages[3] = floatLaneOf (s4, lane);
        ladder.lastInput = floatLaneOf (last, lane);
        ladder.lastAntiderivative = laneOf (lastF, lane);
        ladder.primed = blendRuns;
        ladder.drive = drive;
        ladder.adaaBlend = blend;
        ladder.g = floatLaneOf (g, lane);
    }
}

// The same step compiled three times, chosen at run time: for every x86-64 processor; with AVX2
// and fused multiply-add (contracted from the same source); and, where AVX-512 is there too, with
// its 32 vector registers, which keep the sample loop's values out of the stack. All three use
// two-lane vectors.
[[gnu::always_inline]] inline void runLadderStepOfKind (FilterSlot& slot, FilterType type, const float* const* input,
                                                       float* const* output, int numChannels, int numSamples,
                                                       const LadderStepGlide& glide) noexcept
{
    const auto highPass = type == FilterType::hp24;
    const auto blendRuns = blendRunsIn (glide);
    const auto moving = cutoffMovesIn (glide, std::clamp (numChannels, 1, numLanes));
    const auto kind = (highPass ? 4 : 0) + (blendRuns ? 2 : 0) + (moving ? 1 : 0);

    switch (kind)
    {
        case 0: runLadderStep<false, false, false> (slot, input, output, numChannels, numSamples, glide); break;
        case 1: runLadderStep<false, false, true> (slot, input, output, numChannels, numSamples, glide); break;
        case 2: runLadderStep<false, true, false> (slot, input, output, numChannels, numSamples, glide); break;
        case 3: runLadderStep<false, true, true> (slot, input, output, numChannels, numSamples, glide); break;
        case 4: runLadderStep<true, false, false> (slot, input, output, numChannels, numSamples, glide); break;
        case 5: runLadderStep<true, false, true> (slot, input, output, numChannels, numSamples, glide); break;
        case 6: runLadderStep<true, true, false> (slot, input, output, numChannels, numSamples, glide); break;
        default: runLadderStep<true, true, true> (slot, input, output, numChannels, numSamples, glide); break;
    }
}

void runLadderStepSse2 (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                        int numChannels, int numSamples, const LadderStepGlide& glide) noexcept
{
    runLadderStepOfKind (slot, type, input, output, numChannels, numSamples, glide);
}

[[gnu::target ("avx2,fma"), gnu::optimize ("fp-contract=fast")]]
void runLadderStepAvx2Fma (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                           int numChannels, int numSamples, const LadderStepGlide& glide) noexcept
{
    runLadderStepOfKind (slot, type, input, output, numChannels, numSamples, glide);
}

[[gnu::target ("avx2,fma,avx512f,avx512vl"), gnu::optimize ("fp-contract=fast")]]
void runLadderStepAvx512 (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                          int numChannels, int numSamples, const LadderStepGlide& glide) noexcept
{
    runLadderStepOfKind (slot, type, input, output, numChannels, numSamples, glide);
}

LadderPairBuild detectWidestBuild() noexcept
{
    __builtin_cpu_init();

    if (! (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma")))
        return LadderPairBuild::sse2;

    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return LadderPairBuild::avx512;

    return LadderPairBuild::avx2Fma;
}

// Read once when the module loads, so the audio thread never waits on a first-use guard.
const LadderPairBuild widestBuild = detectWidestBuild();
} // namespace

bool ladderPairHasBuild (LadderPairBuild build) noexcept
{
    return static_cast<int> (build) <= static_cast<int> (widestBuild);
}

bool runLadderPair (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                    int numChannels, int numSamples, const LadderStepGlide& glide, LadderPairBuild widestAllowed) noexcept
{
    const auto build = std::min (static_cast<int> (widestAllowed), static_cast<int> (widestBuild));

    if (build == static_cast<int> (LadderPairBuild::avx512))
        runLadderStepAvx512 (slot, type, input, output, numChannels, numSamples, glide);
    else if (build == static_cast<int> (LadderPairBuild::avx2Fma))
        runLadderStepAvx2Fma (slot, type, input, output, numChannels, numSamples, glide);
    else
        runLadderStepSse2 (slot, type, input, output, numChannels, numSamples, glide);

    return true;
}
#else
bool ladderPairHasBuild (LadderPairBuild) noexcept
{
    return false;
}

bool runLadderPair (FilterSlot&, FilterType, const float* const*, float* const*, int, int, const LadderStepGlide&, LadderPairBuild) noexcept
{
    return false;
}
#endif
} // namespace zephra
