#pragma once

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

    float processSample (float x) noexcept;

    void reset() noexcept;

    /** 1 / Q as the coefficients use it (Q limited to at least 0.01). */
    static float dampingFor (float q) noexcept;

    double sampleRate = 44100.0;
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;
};
} // namespace zephra
