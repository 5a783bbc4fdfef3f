#include "plugin/StateVariableFilter.h"

#include "plugin/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
    constexpr float minimumQ = 0.01f;
    constexpr float maximumCutoffRatio = 0.49f;     // keeps the prewarp away from the Nyquist pole
    constexpr float pi = 3.14159265358979f;

    bool isFinite (float value) noexcept { return value - value == 0.0f; }
}

float StateVariableFilter::dampingFor (float q) noexcept
{
    return 1.0f / std::max (minimumQ, q);
}

void StateVariableFilter::setCoreCoefficients (float cutoffHz, float q) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const auto g = prewarpTan (pi * std::min (maximumCutoffRatio * fs, cutoffHz) / fs);
    const auto kq = dampingFor (q);
    a1 = 1.0f / ((g + kq) * g + 1.0f);
    a2 = g * a1;
    a3 = g * a2;
}

void StateVariableFilter::setCoefficients (Mode mode, float cutoffHz, float q) noexcept
{
    setCoreCoefficients (cutoffHz, q);

    if (mode == Mode::lowPass)
    {
        m0 = 0.0f;
        m1 = 0.0f;
        m2 = 1.0f;
    }
    else
    {
        m0 = 1.0f;
        m1 = -dampingFor (q);
        m2 = -1.0f;
    }
}

float StateVariableFilter::processSample (float x) noexcept
{
    const auto d = x - ic2eq;
    const auto bp = a1 * ic1eq + a2 * d;
    const auto lp = ic2eq + a2 * ic1eq + a3 * d;
    ic1eq = 2.0f * bp - ic1eq;
    ic2eq = 2.0f * lp - ic2eq;

    // A non-finite value would otherwise stay in the integrators for good.
    if (! isFinite (ic1eq + ic2eq))
        reset();

    return m0 * x + m1 * bp + m2 * lp;
}

void StateVariableFilter::reset() noexcept
{
    ic1eq = 0.0f;
    ic2eq = 0.0f;
}
} // namespace zephra
