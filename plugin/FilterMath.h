#pragma once

namespace zephra
{
/** The antiderivative of tanh, log(cosh(a)), evaluated in a form that cannot overflow for large
    arguments. Double precision, because the anti-aliased stages divide differences of it.
*/
double logCosh (float a) noexcept;

/** tanh rounded to float, evaluated through the double-precision exponential: within two units in
    the last place of the standard library's tanhf everywhere, at about half its cost. The kernels
    call it once or twice per oversampled sample, inside their feedback loops.
*/
float fastTanh (float x) noexcept;

/** tan of a prewarp angle, |radians| <= 0.49 pi (a cutoff up to 0.49 times the rate), rounded to
    float. A rational form in double, exact to about 1e-13 there, so the result is the correctly
    rounded tangent; the coefficient updates call it every sample while a cutoff glides.
*/
float prewarpTan (float radians) noexcept;

/** t / (1 + t) with t = tan(radians), the one-pole gain of a zero-delay-feedback stage, from the
    same rational form in one division (the correctly rounded value, where dividing the rounded
    tangent can be one unit off).
*/
float prewarpOnePoleGain (float radians) noexcept;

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

/** Maps the user's cutoff to the one the filter runs at. The low-pass types bend smoothly above
    16 kHz so that the top of the range (20 kHz) opens the filter well past the audible band; every
    other type is limited to 0.45 times the host rate.
*/
float warpCutoff (int type, float cutoffHz, double oversampledRate) noexcept;
} // namespace zephra
