#pragma once

#include "framework/audio/SampleChecks.h"
#include "plugin/FilterType.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace zephra
{
namespace detail
{
/** 2^(j/64) for j = 0..63, each correctly rounded. */
extern const double exp2Table[64];

/** exp(x) for x <= 0, to within an ulp or two of the library's value, inline so the compiler can
    overlap it with the surrounding loop. Arguments below -700 give exp(-700): its callers add the
    result to 1, where anything that small has long since vanished.
*/
inline double expOfNonPositive (double x) noexcept
{
    constexpr double stepsPerLn2 = 92.332482616893657;          // 64 / ln 2
    constexpr double roundingShifter = 6755399441055744.0;       // 1.5 * 2^52: adding it rounds to an integer
    constexpr double stepHigh = 6.93147180369123816490e-01 / 64; // few enough bits that n * stepHigh is exact
    constexpr double stepLow = 1.90821492927058770002e-10 / 64;
    constexpr double lowestArgument = -700.0;

    x = std::max (x, lowestArgument);   // NaN passes through

    // x = (64 k + j) ln2 / 64 + r with |r| <= ln2 / 128; the shifted sum's bits hold n = 64 k + j.
    const auto shifted = x * stepsPerLn2 + roundingShifter;
    const auto n = shifted - roundingShifter;
    const auto r = (x - n * stepHigh) - n * stepLow;

    // Taylor series to r^6: the first omitted term is below 1e-19 relative over the range.
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto low = r + r2 * (1.0 / 2.0 + r * (1.0 / 6.0));
    const auto high = (1.0 / 24.0 + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0);
    const auto expRMinusOne = low + r4 * high;   // adding the 1 last saves a rounding

    // n lies in [-64630, 0], so 2^k stays a normal number; the unsigned arithmetic wraps as intended.
    const auto steps = static_cast<std::int64_t> (std::bit_cast<std::uint64_t> (shifted)
                                                  - std::bit_cast<std::uint64_t> (roundingShifter));
    const auto powerOfTwo = static_cast<std::uint64_t> (steps >> 6) << 52;
    const auto scale = std::bit_cast<double> (std::bit_cast<std::uint64_t> (exp2Table[steps & 63]) + powerOfTwo);
    return scale + scale * expRMinusOne;
}

/** log(1 + j/128) and 1/(128 + j) for j = 0..128, each correctly rounded. */
struct Log1pTableEntry { double logOfPoint, reciprocal; };
extern const Log1pTableEntry log1pTable[129];

/** log1p(z) for z in [0, 1], to within about an ulp of log 2. The nearest of 129 points splits it
    into a tabulated logarithm and a remainder below 1/256, so six terms of the series suffice and
    no division is needed: the kernels around it already keep the divider busy.
*/
inline double log1pOfUnitInterval (double z) noexcept
{
    constexpr double roundingShifter = 6755399441055744.0;
    constexpr double pointsPerUnit = 128.0;

    // Both ends are held, so no argument can index outside the table; NaN becomes 1 (a valid
    // index) and the callers carry it on elsewhere.
    z = z < 1.0 ? z : 1.0;
    z = z > 0.0 ? z : 0.0;

    // scaled - nearest is exact (the two lie within a factor of two, or nearest is 0), so
    // r = (z - j/128) / (1 + j/128) carries only the reciprocal's rounding.
    const auto scaled = z * pointsPerUnit;
    const auto shifted = scaled + roundingShifter;
    const auto nearest = shifted - roundingShifter;
    const auto& entry = log1pTable[std::bit_cast<std::uint64_t> (shifted) & 0xffu];
    const auto r = (scaled - nearest) * entry.reciprocal;

    // Series to r^6; the first omitted term is below 3e-18.
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto low = r + r2 * (-1.0 / 2.0 + r * (1.0 / 3.0));
    const auto high = (-1.0 / 4.0 + r * (1.0 / 5.0)) + r2 * (-1.0 / 6.0);
    return entry.logOfPoint + (low + r4 * high);
}
} // namespace detail

/** The antiderivative of tanh, log(cosh(a)), evaluated in a form that cannot overflow for large
    arguments. Double precision, because the anti-aliased stages divide differences of it.
    Defined here, with its exponential and logarithm written out, so the kernels' per-sample loops
    can inline it: the ladder calls it once per oversampled sample inside its feedback loop.
*/
inline double logCosh (float a) noexcept
{
    constexpr double ln2 = 0.6931471805599453;

    // log cosh a = |a| - ln 2 + log1p(exp(-2|a|)). At a = 0 the exponential is exactly 1 and its
    // log1p exactly the same ln 2, so the result is exactly 0.
    const auto magnitude = std::abs (static_cast<double> (a));
    const auto z = detail::expOfNonPositive (-2.0 * magnitude);
    return (magnitude - ln2) + detail::log1pOfUnitInterval (z);
}

/** tanh rounded to float, evaluated through the double-precision exponential: within two units in
    the last place of the standard library's tanhf everywhere, at about half its cost. The kernels
    call it once or twice per oversampled sample, inside their feedback loops.
*/
inline float fastTanh (float x) noexcept
{
    constexpr double tanhSeriesLimit = 0.0004;
    const auto magnitude = std::abs (static_cast<double> (x));

    // Below this the cubic is exact in double; above it 1 - 2 / (e^2a + 1) loses at most a few
    // double ulps to cancellation, far below float rounding. Infinity gives 1, NaN stays NaN.
    const auto t = magnitude < tanhSeriesLimit
                       ? magnitude * (1.0 - magnitude * magnitude * (1.0 / 3.0))
                       : 1.0 - 2.0 / (std::exp (2.0 * magnitude) + 1.0);

    return static_cast<float> (std::copysign (t, static_cast<double> (x)));
}

using corvel::isFiniteSample;

/** Numerator and denominator of a rational approximation of tan: Lambert's continued fraction,
    truncated after nine terms and multiplied out. Its relative error grows towards the pole and is
    still below 3e-14 at 0.49 pi.
*/
struct TangentRatio
{
    double numerator, denominator;

    static TangentRatio of (double x) noexcept
    {
        const auto z = x * x;
        return { x * ((((55.0 * z - 25740.0) * z + 2837835.0) * z - 91891800.0) * z + 654729075.0),
                 ((((1485.0 - z) * z - 315315.0) * z + 18918900.0) * z - 310134825.0) * z + 654729075.0 };
    }
};

/** tan of a prewarp angle, |radians| <= 0.49 pi (a cutoff up to 0.49 times the rate), rounded to
    float. A rational form in double, exact to about 1e-13 there, so the result is the correctly
    rounded tangent; the coefficient updates call it every sample while a cutoff glides.
*/
inline float prewarpTan (float radians) noexcept
{
    const auto tangent = TangentRatio::of (static_cast<double> (radians));
    return static_cast<float> (tangent.numerator / tangent.denominator);
}

/** t / (1 + t) with t = tan(radians), the one-pole gain of a zero-delay-feedback stage, from the
    same rational form in one division (the correctly rounded value, where dividing the rounded
    tangent can be one unit off).
*/
inline float prewarpOnePoleGain (float radians) noexcept
{
    const auto tangent = TangentRatio::of (static_cast<double> (radians));
    return static_cast<float> (tangent.numerator / (tangent.numerator + tangent.denominator));
}

/** The filter Q that the state-variable types (and the tail estimate) use for a 0..1 resonance:
    0.7071 (Butterworth) at 0, 20 at 1, rising with the square so the lower half of the knob stays gentle.
*/
float resonanceToQ (float resonance) noexcept;

/** The ladder's feedback loses gain at its cutoff, so at low resonance its -3 dB point would sit far
    below the set cutoff. This moves the ladder's own cutoff (up for the low-pass, down for the
    high-pass) so that the set cutoff is the -3 dB point at zero resonance and the ringing frequency
    at full resonance. Limited to 0.45 times the oversampled rate.
*/
float compensateLadderCutoff (int type, float cutoffHz, float resonance, double oversampledRate) noexcept;

/** The resonance-dependent part of `compensateLadderCutoff`, so a cutoff gliding at a fixed
    resonance can reuse it per sample.
*/
float ladderCompensationFactor (float resonance) noexcept;

/** `compensateLadderCutoff` with the factor already computed: the same result, without the power. */
float applyLadderCompensation (FilterType type, float cutoffHz, float factor, double oversampledRate) noexcept;

/** Maps the user's cutoff to the one the filter runs at. The low-pass types bend smoothly above
    16 kHz so that the top of the range (20 kHz) opens the filter well past the audible band; every
    other type is limited to 0.45 times the host rate.
*/
float warpCutoff (int type, float cutoffHz, double oversampledRate) noexcept;
} // namespace zephra
