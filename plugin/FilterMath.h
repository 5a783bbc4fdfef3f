#pragma once

#include <cmath>

namespace zephra
{
/** The antiderivative of tanh, log(cosh(a)), evaluated in a form that cannot overflow for large
    arguments. Double precision, because the anti-aliased stages divide differences of it.
    Defined here so the kernels' per-sample loops can inline it.
*/
inline double logCosh (float a) noexcept
{
    constexpr double ln2 = 0.6931471805599453;

    // 1 + exp(-2|a|) lies in (1, 2], where log is as exact in absolute terms as log1p, and the
    // difference quotients that use this only need absolute accuracy; log is the cheaper call.
    const auto magnitude = std::abs (static_cast<double> (a));
    return std::log (1.0 + std::exp (-2.0 * magnitude)) + magnitude - ln2;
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

/** False for infinities and NaN; cheaper than std::isfinite and safe under fast-math flags. */
inline bool isFiniteSample (float value) noexcept { return value - value == 0.0f; }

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
float applyLadderCompensation (int type, float cutoffHz, float factor, double oversampledRate) noexcept;

/** Maps the user's cutoff to the one the filter runs at. The low-pass types bend smoothly above
    16 kHz so that the top of the range (20 kHz) opens the filter well past the audible band; every
    other type is limited to 0.45 times the host rate.
*/
float warpCutoff (int type, float cutoffHz, double oversampledRate) noexcept;
} // namespace zephra
