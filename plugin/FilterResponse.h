#pragma once

#include <complex>

namespace zephra
{
/** The complex response of one filter type at one frequency, from the same cutoff mappings and
    coefficient rules as the running filter (drive, modulation and the oversampler excluded).
    Pure; callable from any thread. `resonance` is 0..1, `sampleRate` the host rate. Finite for any
    cutoff of 0 Hz or more and any frequency up to Nyquist: cutoffs below 20 Hz are read as 20 Hz.
*/
std::complex<float> filterResponse (int type, float freqHz, float cutoffHz, float resonance, double sampleRate) noexcept;

/** Where the response of a type turns, with the same arguments as `filterResponse`: the frequency of the
    peak of the low-, high- and band-pass types and of the notch's null, and for the comb its first tooth
    (its teeth lie at every multiple of it, its troughs halfway between). Samples of the response spread
    over a span miss these narrow extremes unless they are added. 0 for an unknown type.
*/
float responseTurningHz (int type, float cutoffHz, float resonance, double sampleRate) noexcept;

/** How long the output can keep ringing after the input stops, in seconds (0.01 to 10), from the
    plain parameter values: cutoff in Hz, resonance, LFO depth and envelope amount in percent.
    The LFO (either sign) and a negative envelope amount can pull the cutoff down, which lengthens
    the ringing, so the estimate starts from the lowest cutoff they can reach.
*/
double filterTailSeconds (int type, float cutoffHz, float resonancePercent, float lfoDepthPercent,
                          float envAmountPercent) noexcept;
} // namespace zephra
