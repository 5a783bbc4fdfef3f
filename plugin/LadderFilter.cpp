/*
 * Zeroes a ladder's integrators and anti-aliasing memory; coefficients stay.
 */
#include "plugin/LadderFilter.h"

namespace zephra
{
void LadderFilter::reset() noexcept
{
    for (auto& s : stages)
        s = 0.0f;

    lastInput = 0.0f;
    lastAntiderivative = 0.0;
    // The next blended sample then rebuilds the antiderivative itself.
    primed = false;
}
} // namespace zephra
