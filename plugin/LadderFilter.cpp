#include "plugin/LadderFilter.h"

#include "plugin/FilterMath.h"

#include <cmath>

namespace zephra
{
namespace
{
    // Successive loop inputs closer than this make the difference quotient ill-conditioned.
    constexpr float adaaMinimumStep = 0.00001f;

    bool isFinite (float value) noexcept { return value - value == 0.0f; }
}

float LadderFilter::processSample (float x, bool highPass) noexcept
{
    const auto G = g;
    const auto G2 = G * G;
    const auto G4 = G2 * G2;

    // The integrators' contribution to the fourth stage's output; the feedback is solved against it.
    const auto divisor = 1.0f + G / (1.0f - G);
    const auto S = G2 * G * stages[0] / divisor + G2 * stages[1] / divisor
                 + G * stages[2] / divisor + stages[3] / divisor;

    if (! highPass)
        x *= k + 1.0f;

    const auto u = drive * (x - k * (G4 * x + S) / (k * G4 + 1.0f));

    // Soft knee: the limited value never exceeds twice the threshold; NaN also takes this branch.
    const auto th = kneeThreshold;
    auto y = u;

    if (! (th >= std::abs (u)))
        y = std::copysign (th + th * std::tanh ((std::abs (u) - th) / th), u);

    if (adaaBlend > 0.0f)
    {
        // The blend may have been off while lastInput moved on; its antiderivative is rebuilt here.
        if (! primed)
            lastAntiderivative = logCosh (lastInput);

        primed = true;

        const auto Fu = logCosh (u);
        const auto du = u - lastInput;
        const auto t = std::abs (du) > adaaMinimumStep
                           ? static_cast<float> ((Fu - lastAntiderivative) / static_cast<double> (du))
                           : std::tanh (0.5f * (u + lastInput));

        lastAntiderivative = Fu;
        y += (t - y) * adaaBlend;
    }
    else
    {
        primed = false;
    }

    lastInput = u;
    y /= drive;

    float outputs[4];
    auto v = y;

    for (int i = 0; i < 4; ++i)
    {
        auto& s = stages[i];
        const auto a = (v - s) * G;
        const auto out = a + s;
        s = out + a;
        outputs[i] = out;
        v = out;
    }

    // A non-finite value would otherwise stay in the integrators for good.
    if (! isFinite (stages[0] + stages[1] + stages[2] + stages[3]))
        reset();

    if (highPass)
        return y - 4.0f * outputs[0] + 6.0f * outputs[1] - 4.0f * outputs[2] + outputs[3];

    return outputs[3];
}

void LadderFilter::reset() noexcept
{
    for (auto& s : stages)
        s = 0.0f;

    lastInput = 0.0f;
    lastAntiderivative = 0.0;
    primed = false;
}
} // namespace zephra
