#pragma once

#include "plugin/FilterMath.h"

#include <cmath>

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

    // Successive loop inputs closer than this make the difference quotient ill-conditioned.
    static constexpr float adaaMinimumStep = 0.00001f;
};

// Defined here so the block engine's per-sample loop can inline it.
inline float LadderFilter::processSample (float x, bool highPass) noexcept
{
    // Everything from here to the loop input depends on the coefficients only, not on the
    // integrators, so its divisions overlap with the previous sample's work instead of lengthening
    // the feedback path from one sample's states to the next.
    const auto G = g;
    const auto G2 = G * G;
    const auto G3 = G2 * G;
    const auto G4 = G2 * G2;
    const auto stateScale = 1.0f / (1.0f + G / (1.0f - G));
    const auto feedback = k / (k * G4 + 1.0f);
    const auto inverseDrive = 1.0f / drive;

    const auto s1 = stages[0];
    const auto s2 = stages[1];
    const auto s3 = stages[2];
    const auto s4 = stages[3];

    // The integrators' contribution to the fourth stage's output; the feedback is solved against it.
    const auto S = ((G3 * s1 + G2 * s2) + (G * s3 + s4)) * stateScale;

    // Each stage's step (v - s) G, its output minus its state, is G^n times the stage input plus a
    // part that depends on the states alone. Splitting it so puts all four stages one multiply-add
    // away from the input instead of behind a chain of four one-poles, while the rounding stays that
    // of the small steps, as in the stage-by-stage form.
    const auto c1 = -G * s1;
    const auto c2 = G * (c1 + (s1 - s2));
    const auto c3 = G * (c2 + (s2 - s3));
    const auto c4 = G * (c3 + (s3 - s4));

    if (! highPass)
        x *= k + 1.0f;

    const auto u = drive * (x - (G4 * x + S) * feedback);

    // Soft knee: the limited value never exceeds twice the threshold; NaN also takes this branch.
    const auto th = kneeThreshold;
    auto y = u;

    if (! (th >= std::abs (u)))
        y = std::copysign (th + th * fastTanh ((std::abs (u) - th) / th), u);

    if (adaaBlend > 0.0f)
    {
        // The blend may have been off while lastInput moved on; its antiderivative is rebuilt here.
        if (! primed)
            lastAntiderivative = logCosh (lastInput);

        primed = true;

        // The reciprocal of the step is ready while the antiderivative is still being evaluated.
        const auto du = u - lastInput;
        const auto inverseStep = 1.0 / static_cast<double> (du);
        const auto Fu = logCosh (u);
        const auto t = std::abs (du) > adaaMinimumStep
                           ? static_cast<float> ((Fu - lastAntiderivative) * inverseStep)
                           : fastTanh (0.5f * (u + lastInput));

        lastAntiderivative = Fu;
        y += (t - y) * adaaBlend;
    }
    else
    {
        primed = false;
    }

    lastInput = u;
    y *= inverseDrive;

    const auto a1 = G * y + c1;
    const auto a2 = G2 * y + c2;
    const auto a3 = G3 * y + c3;
    const auto a4 = G4 * y + c4;

    const auto y1 = s1 + a1;
    const auto y2 = s2 + a2;
    const auto y3 = s3 + a3;
    const auto y4 = s4 + a4;

    // Trapezoidal integrators: each state moves on by its step past the output.
    stages[0] = y1 + a1;
    stages[1] = y2 + a2;
    stages[2] = y3 + a3;
    stages[3] = y4 + a4;

    // A non-finite value would otherwise stay in the integrators for good.
    if (! isFiniteSample (stages[0] + stages[1] + stages[2] + stages[3]))
        reset();

    if (highPass)
        return y - 4.0f * y1 + 6.0f * y2 - 4.0f * y3 + y4;

    return y4;
}
} // namespace zephra
