#pragma once

namespace zephra
{
/** Four-pole zero-delay-feedback ladder (low-pass and high-pass taps), solved in closed form per
    sample, with a soft knee and an anti-aliased tanh on the loop input. Runs at the oversampled rate.

    The fields are the filter's whole state; `FilterSlot` sets the coefficients, the block engine
    only calls `processSample`.
*/
struct LadderFilter
{
    /** One sample. The low-pass output has unity gain at 0 Hz at every resonance. */
    float processSample (float x, bool highPass) noexcept;

    /** Clears the integrators and the anti-aliasing memory; coefficients stay. */
    void reset() noexcept;

    double sampleRate = 44100.0;
    float g = 0.0f;                 // one-pole gain t / (1 + t), t the prewarped tangent
    float k = 0.0f;                 // feedback, 0 to 4.08
    float drive = 1.0f;             // linear, at least 1
    float adaaBlend = 0.0f;         // share of the anti-aliased tanh in the limited loop input
    float kneeThreshold = 1.0f;     // loop level above which the input is soft-limited
    float stages[4] {};
    float lastInput = 0.0f;         // previous driven loop input, before the knee
    double lastAntiderivative = 0.0;
    bool primed = false;            // lastAntiderivative belongs to lastInput
};
} // namespace zephra
