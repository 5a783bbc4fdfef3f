#pragma once

#include "plugin/FilterSlot.h"

namespace zephra
{
/** Runs `numSamples` samples of the state-variable filters of a slot for both channels at once,
    the two channels side by side in SIMD lanes, for a stretch in which the coefficients stand
    still and the drive stage is transparent (a drive of at most 1). The same single-precision
    operations in the same order as `StateVariableFilter::processSample`, so the result is the
    scalar kernel's to the bit. `input` and `output` may be the same buffers; channel 1 is left
    alone when `numChannels` is 1.

    Returns false, doing nothing, where this build has no vector form.
*/
bool runStateVariablePair (FilterSlot& slot, const float* const* input, float* const* output, int numChannels,
                           int numSamples) noexcept;
} // namespace zephra
