#pragma once

#include "plugin/FilterMath.h"

#include <algorithm>

namespace zephra
{
/** Trapezoidal (topology-preserving) state-variable filter. The output is
    m0 x input + m1 x band-pass + m2 x low-pass, so the same core gives every two-pole response;
    the constructed filter passes its input through.
*/
struct StateVariableFilter
{
    enum class Mode : int
    {
        lowPass  = 0,
        highPass = 1
    };

    /** Takes the cutoff the filter runs at (already warped by the caller) and the Q. */
    void setCoefficients (Mode mode, float cutoffHz, float q) noexcept;

    /** The core coefficients alone; the caller sets the output weights (band and notch use this). */
    void setCoreCoefficients (float cutoffHz, float q) noexcept;

    /** `setCoreCoefficients` with the damping (`dampingFor (q)`) already known, for a cutoff that
        glides per sample at a fixed Q.
    */
    void setCutoffAndDamping (float cutoffHz, float damping) noexcept;

    float processSample (float x) noexcept;

    void reset() noexcept;

    /** 1 / Q as the coefficients use it (Q limited to at least 0.01). */
    static float dampingFor (float q) noexcept;

    double sampleRate = 44100.0;
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;

    static constexpr float minimumQ = 0.01f;
    static constexpr float maximumCutoffRatio = 0.49f;     // keeps the prewarp away from the Nyquist pole
    static constexpr float pi = 3.14159265358979f;
};

inline void StateVariableFilter::setCutoffAndDamping (float cutoffHz, float damping) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const auto g = prewarpTan (pi * std::min (maximumCutoffRatio * fs, cutoffHz) / fs);
    a1 = 1.0f / ((g + damping) * g + 1.0f);
    a2 = g * a1;
    a3 = g * a2;
}

// Defined here so the block engine's per-sample loop can inline it.
inline float StateVariableFilter::processSample (float x) noexcept
{
    const auto d = x - ic2eq;
    const auto bp = a1 * ic1eq + a2 * d;
    const auto lp = ic2eq + a2 * ic1eq + a3 * d;
    ic1eq = 2.0f * bp - ic1eq;
    ic2eq = 2.0f * lp - ic2eq;

    // A non-finite value would otherwise stay in the integrators for good.
    if (! isFiniteSample (ic1eq + ic2eq))
        reset();

    return m0 * x + m1 * bp + m2 * lp;
}
} // namespace zephra
