#pragma once

#include "plugin/CombDelayLine.h"
#include "plugin/LadderFilter.h"
#include "plugin/StateVariableFilter.h"

namespace zephra
{
/** The complete filter state of both channels for every filter type, with the drive stage that
    feeds the non-ladder types. The processor keeps two slots so that a type change can crossfade
    from the old filter to the new one. Runs at the oversampled rate; nothing allocates after `prepare`.

    Types are `FilterType` indices. The cutoff given to `setCoefficients` is the one the filter
    runs at: the caller applies `warpCutoff` first (per sample too while the cutoff glides).
*/
struct FilterSlot
{
    static constexpr int numChannels = 2;

    /** Sets the rates, sizes the comb memories for the longest delay at this rate and resets. */
    void prepare (double oversampledRate);

    /** Clears all signal state; coefficients and rates stay. */
    void reset() noexcept;

    /** One channel's coefficients for a type. `warpedCutoffHz` is `warpCutoff`'s result, resonance
        0..1, drive the linear drive gain. The comb takes its delay and feedback per sample instead.
    */
    void setCoefficients (int type, int channel, float warpedCutoffHz, float resonance, float drive) noexcept;

    /** One oversampled sample of one channel. The drive may glide per sample without new coefficients. */
    float processSample (int type, int channel, float x, float combDelaySamples, float combFeedback,
                         float drive) noexcept;

    /** The anti-aliased tanh drive stage of the non-ladder types; transparent at a drive of 1 or less. */
    float saturate (int channel, float x, float drive) noexcept;

    float lastInput[numChannels] {};
    double lastAntiderivative[numChannels] {};
    bool adaaCorrection = true;
    LadderFilter ladders[numChannels];
    StateVariableFilter svfs[numChannels];
    CombDelayLine combs[numChannels];
    double sampleRate = 176400.0;
};
} // namespace zephra
