#pragma once

namespace corvel
{
/** The K-weighting pre-filter of loudness measurement (a high shelf, then a high-pass) for up to
    two channels, in double precision so that the low-frequency pole pair stays accurate at high
    sample rates. Until prepared it passes the signal unchanged.
*/
struct KWeightingFilter
{
    static constexpr int maxChannels = 2;

    /** Transposed direct form II biquad coefficients, normalised so that a0 = 1. */
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** Computes both stages for the sample rate and clears the state. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Weights one sample of channel 0 or 1. */
    double processSample (int channel, double x) noexcept;

    /** False once any state value is NaN or infinite; such a filter only recovers through reset(). */
    bool hasFiniteState() const noexcept;

    Coefficients shelf;
    Coefficients highPass;
    double shelfState[maxChannels][2] {};
    double highPassState[maxChannels][2] {};
};
} // namespace corvel
