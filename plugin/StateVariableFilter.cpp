/*
 * Turns a mode, a cutoff and a Q into the filter's core coefficients and output weights, and
 * clears its integrator state.
 */
#include "plugin/StateVariableFilter.h"

#include "plugin/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
float StateVariableFilter::dampingFor (float q) noexcept
{
    // A Q below 0.01 is raised to 0.01, so the damping never exceeds 100 and a Q of zero never
    // divides by zero.
    return 1.0f / std::max (minimumQ, q);
}

void StateVariableFilter::setCoreCoefficients (float cutoffHz, float q) noexcept
{
    setCutoffAndDamping (cutoffHz, dampingFor (q));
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

void StateVariableFilter::reset() noexcept
{
    ic1eq = 0.0f;
    ic2eq = 0.0f;
}
} // namespace zephra
