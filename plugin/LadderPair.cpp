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

    // NaN in `a` comes through; SSE's max and min return their second operand when one is NaN.
    Lanes atLeast (double lowest, Lanes a) noexcept { return Lanes::max (Lanes::expand (lowest), a); }
    Lanes atMost (Lanes a, double highest) noexcept { return Lanes::min (a, Lanes::expand (highest)); }

    Lanes pair (double lane0, double lane1) noexcept { return Lanes::fromNative (_mm_set_pd (lane1, lane0)); }

    // Reads a lane by value; SIMDRegister's writable element proxy is kept out of conversions.
    double laneOf (Lanes v, int lane) noexcept { return v.get (static_cast<size_t> (lane)); }
    float floatLaneOf (Lanes v, int lane) noexcept { return static_cast<float> (laneOf (v, lane)); }

    std::uint64_t bitsOfLane (__m128i bits, int lane) noexcept
    {
        return static_cast<std::uint64_t> (_mm_cvtsi128_si64 (lane == 0 ? bits : _mm_unpackhi_epi64 (bits, bits)));
    }

    //==============================================================================
    // The kernels' exponential, logarithm and tanh (FilterMath.h), step for step, in both lanes;
    // inlined so the sample loop can overlap them with the rest of the step.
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

    [[gnu::always_inline]] inline Lanes log1pOfUnitInterval (Lanes z) noexcept
    {
        constexpr double roundingShifter = 6755399441055744.0;
        constexpr double pointsPerUnit = 128.0;

        z = atLeast (0.0, atMost (z, 1.0));   // NaN becomes 1 first, as in the scalar form

        const auto scaled = z * pointsPerUnit;
        const auto shifted = scaled + roundingShifter;
        const auto nearest = shifted - roundingShifter;
        const auto bits = _mm_castpd_si128 (shifted.value);
        const auto entry0 = _mm_loadu_pd (&detail::log1pTable[bitsOfLane (bits, 0) & 0xffu].logOfPoint);
        const auto entry1 = _mm_loadu_pd (&detail::log1pTable[bitsOfLane (bits, 1) & 0xffu].logOfPoint);
        const auto logOfPoint = Lanes::fromNative (_mm_unpacklo_pd (entry0, entry1));
        const auto reciprocal = Lanes::fromNative (_mm_unpackhi_pd (entry0, entry1));
        const auto r = (scaled - nearest) * reciprocal;

        const auto r2 = r * r;
        const auto r4 = r2 * r2;
        const auto low = r + r2 * (Lanes::expand (-1.0 / 2.0) + r * (1.0 / 3.0));
        const auto high = (Lanes::expand (-1.0 / 4.0) + r * (1.0 / 5.0)) + r2 * (-1.0 / 6.0);
        return logOfPoint + (low + r4 * high);
    }

    [[gnu::always_inline]] inline Lanes logCosh (Lanes a) noexcept
    {
        constexpr double ln2 = 0.6931471805599453;
        const auto m = magnitude (a);
        return (m - ln2) + log1pOfUnitInterval (expOfNonPositive (m * -2.0));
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

[[gnu::always_inline]] inline void runLadderStep (FilterSlot& slot, FilterType type, const float* const* input,
                                                 float* const* output, int numChannels, int numSamples,
                                                 const LadderStepGlide& glide) noexcept
{
    const auto highPass = type == FilterType::hp24;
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

    // The blend of the anti-aliased tanh is 0 for a whole step only when the drive is at most 1
    // at both ends of its ramp. When it is on, the antiderivative follows every sample, so an
    // unprimed ladder needs its memory rebuilt once here.
    const auto endDrive = glide.previousDrive + static_cast<float> (glide.stepLength) * glide.driveSlope;
    const auto blendRuns = FilterSlot::ladderBlendFor (std::max (glide.previousDrive, endDrive)) > 0.0f;

    if (blendRuns && ! (l0.primed && l1.primed))
    {
        const auto rebuilt = logCosh (last);
        lastF = pair (l0.primed ? laneOf (lastF, 0) : laneOf (rebuilt, 0), l1.primed ? laneOf (lastF, 1) : laneOf (rebuilt, 1));
    }

    const auto moving = glide.changed[0] || (lanesInUse > 1 && glide.changed[1]);
    auto coefficients = Coefficients::of (pair (l0.g, l1.g), k);
    GainGlide gains;

    if (moving)
    {
        const auto fs = slot.sampleRate;
        const auto lp = type == FilterType::lp24;
        double start[numLanes], ratio[numLanes], end[numLanes], compensation[numLanes];
        double startLog[numLanes], slopeLog[numLanes], endLog[numLanes];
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
            endLog[lane] = std::log2 (end[lane]);
            startLog[lane] = glide.changed[ch] ? static_cast<double> (from) : endLog[lane];
            slopeLog[lane] = static_cast<double> (slope);
            top = std::max ({ top, from, glide.endLog2Cutoff[ch] });
        }

        gains.log2Cutoff = pair (startLog[0], startLog[1]);
        gains.log2Ratio = pair (slopeLog[0], slopeLog[1]);
        gains.log2End = pair (endLog[0], endLog[1]);

        gains.cutoff = pair (start[0], start[1]);
        gains.ratio = pair (ratio[0], ratio[1]);
        gains.end = pair (end[0], end[1]);
        gains.compensation = pair (compensation[0], compensation[1]);
        gains.warpLimit = Lanes::expand (lp ? std::numeric_limits<double>::max() : hostRateLimit * fs);
        gains.ladderLimit = Lanes::expand (std::min (ladderCutoffLimit * fs,
                                                     static_cast<double> (FilterSlot::maximumCutoffRatio) * fs));
        gains.radiansPerHz = Lanes::expand (pi / fs);
        gains.bends = lp && ! (std::exp2 (top) <= warpStartHz);
        const auto ceiling = static_cast<float> (std::min (ladderCutoffLimit * fs, warpCeilingHz));
        const auto topBend = std::log2 (static_cast<double> (ceiling) / warpStartHz);
        gains.bendCurvature = std::max (topBend, GainGlide::log2WarpTop) - GainGlide::log2WarpTop;
    }

    float drive = l0.drive;
    float blend = l0.adaaBlend;
    auto g = coefficients.g;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto step = n + 1;

        if (moving)
        {
            g = gains.gainAt (step, glide.stepLength);
            coefficients = Coefficients::of (g, k);
        }

        drive = std::max (glide.previousDrive + static_cast<float> (step) * glide.driveSlope, 1.0f);
        blend = FilterSlot::ladderBlendFor (drive);
        const auto driveGain = static_cast<double> (drive);
        const auto& c = coefficients;

        // u = drive (x - (G^4 x + S) feedback), with S = (G^3 s1 + G^2 s2 + G s3 + s4) / (1 + G / (1 - G))
        // and 1 / (1 + G / (1 - G)) = 1 - G: the input part and the state part, so the states are
        // only a multiply and two adds away from u.
        const auto x = pair (input[channelOf (0)][n], input[channelOf (1)][n]) * inputGain;
        const auto stateGain = c.feedback * (Lanes::expand (1.0) - c.g) * driveGain;
        const auto inputPart = (x - c.g4 * x * c.feedback) * driveGain;
        const auto u = inputPart - ((c.g3 * s1 + c.g2 * s2) + (c.g * s3 + s4)) * stateGain;

        // The knee, only evaluated when a lane reaches it; a NaN takes the limited branch and stays NaN.
        const auto level = magnitude (u);
        const auto within = Lanes::greaterThanOrEqual (threshold, level);
        auto y = u;

        if (_mm_movemask_pd (_mm_castsi128_pd (within.value)) != 3)
        {
            const auto over = atLeast (0.0, level - threshold) * inverseThreshold;
            y = select (within, u, withSignOf (threshold + threshold * tanhOfNonNegative (over), u));
        }

        if (blendRuns)
        {
            const auto du = u - last;
            const auto Fu = logCosh (u);
            auto t = (Fu - lastF) * divide (Lanes::expand (1.0), du);
            const auto nearlyEqual = Lanes::lessThanOrEqual (magnitude (du), Lanes::expand (LadderFilter::adaaMinimumStep));

            if (anyLane (nearlyEqual))
                t = select (nearlyEqual, tanh ((u + last) * 0.5), t);

            lastF = Fu;
            y = y + (t - y) * static_cast<double> (blend);
        }

        last = u;
        y = y * (1.0 / driveGain);

        // Each stage's step (v - s) G, split into G^n times the input and a part of the states.
        const auto c1 = c.g * s1 * -1.0;
        const auto c2 = c.g * (c1 + (s1 - s2));
        const auto c3 = c.g * (c2 + (s2 - s3));
        const auto c4 = c.g * (c3 + (s3 - s4));
        const auto a1 = c.g * y + c1;
        const auto a2 = c.g2 * y + c2;
        const auto a3 = c.g3 * y + c3;
        const auto a4 = c.g4 * y + c4;
        const auto y1 = s1 + a1;
        const auto y2 = s2 + a2;
        const auto y3 = s3 + a3;
        const auto y4 = s4 + a4;
        s1 = y1 + a1;
        s2 = y2 + a2;
        s3 = y3 + a3;
        s4 = y4 + a4;

        // A non-finite value would otherwise stay in the integrators for good.
        const auto sum = (s1 + s2) + (s3 + s4);
        const auto finite = Lanes::equal (sum - sum, Lanes::expand (0.0));

        if (_mm_movemask_pd (_mm_castsi128_pd (finite.value)) != 3)
        {
            const auto zero = Lanes::expand (0.0);
            s1 = select (finite, s1, zero);
            s2 = select (finite, s2, zero);
            s3 = select (finite, s3, zero);
            s4 = select (finite, s4, zero);
            last = select (finite, last, zero);
            lastF = select (finite, lastF, zero);
        }

        const auto out = highPass ? y - y1 * 4.0 + y2 * 6.0 - y3 * 4.0 + y4 : y4;

        for (int lane = 0; lane < lanesInUse; ++lane)
            output[lane][n] = floatLaneOf (out, lane);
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

// The same step compiled twice: for every x86-64 processor, and with AVX2 and fused multiply-add
// (contracted from the same source) for the processors that have them, chosen at run time.
void runLadderStepSse2 (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                        int numChannels, int numSamples, const LadderStepGlide& glide) noexcept
{
    runLadderStep (slot, type, input, output, numChannels, numSamples, glide);
}

[[gnu::target ("avx2,fma"), gnu::optimize ("fp-contract=fast")]]
void runLadderStepAvx2Fma (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                           int numChannels, int numSamples, const LadderStepGlide& glide) noexcept
{
    runLadderStep (slot, type, input, output, numChannels, numSamples, glide);
}

bool detectAvx2Fma() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

// Read once when the module loads, so the audio thread never waits on a first-use guard.
const bool cpuHasAvx2Fma = detectAvx2Fma();
} // namespace

bool ladderPairHasWideInstructions() noexcept
{
    return cpuHasAvx2Fma;
}

bool runLadderPair (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                    int numChannels, int numSamples, const LadderStepGlide& glide, bool allowWideInstructions) noexcept
{
    if (allowWideInstructions && cpuHasAvx2Fma)
        runLadderStepAvx2Fma (slot, type, input, output, numChannels, numSamples, glide);
    else
        runLadderStepSse2 (slot, type, input, output, numChannels, numSamples, glide);

    return true;
}
#else
bool ladderPairHasWideInstructions() noexcept
{
    return false;
}

bool runLadderPair (FilterSlot&, FilterType, const float* const*, float* const*, int, int, const LadderStepGlide&, bool) noexcept
{
    return false;
}
#endif
} // namespace zephra
