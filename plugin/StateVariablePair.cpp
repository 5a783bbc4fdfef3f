/*
 * Runs the state-variable filters of a slot's two channels together, each in its own lane of one
 * SSE register. It reads the coefficients and states from slot.svfs and writes the integrator
 * states back at the end. Each lane computes the same steps as StateVariableFilter::processSample,
 * so the slot must already hold this block's coefficients. Builds without this SSE2 path return
 * false and touch nothing.
 */
#include "plugin/StateVariablePair.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdint>

#if JUCE_USE_SIMD && JUCE_INTEL && ! defined (__AVX2__)
 #define ZEPHRA_SVF_PAIR_SSE2 1
#else
 #define ZEPHRA_SVF_PAIR_SSE2 0
#endif

namespace zephra
{
#if ZEPHRA_SVF_PAIR_SSE2
namespace
{
    using Lanes = juce::dsp::SIMDRegister<float>;
    static_assert (Lanes::size() == 4);

    // _mm_set_ps takes its lanes highest first, so channel 0 lands in lane 0 and lanes 2 and 3
    // stay zero.
    Lanes pair (float lane0, float lane1) noexcept { return Lanes::fromNative (_mm_set_ps (0.0f, 0.0f, lane1, lane0)); }
    float laneOf (Lanes v, int lane) noexcept { return v.get (static_cast<size_t> (lane)); }

    /** A bit per lane that holds a NaN or an infinity (the exponent bits, as isFiniteSample tests them). */
    int nonFiniteLanes (Lanes v) noexcept
    {
        const auto exponent = _mm_set1_epi32 (0x7f800000);
        const auto bits = _mm_and_si128 (_mm_castps_si128 (v.value), exponent);
        return _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (bits, exponent)));
    }
} // namespace

bool runStateVariablePair (FilterSlot& slot, const float* const* input, float* const* output, int numChannels,
                           int numSamples) noexcept
{
    const auto lanesInUse = std::clamp (numChannels, 1, FilterSlot::numChannels);
    const auto& f0 = slot.svfs[0];
    // With one channel, lane 1 repeats channel 0's filter and input so that it holds finite
    // values; its output and state are discarded.
    const auto& f1 = slot.svfs[lanesInUse > 1 ? 1 : 0];
    const auto* in1 = input[lanesInUse > 1 ? 1 : 0];

    const auto a1 = pair (f0.a1, f1.a1), a2 = pair (f0.a2, f1.a2), a3 = pair (f0.a3, f1.a3);
    const auto m0 = pair (f0.m0, f1.m0), m1 = pair (f0.m1, f1.m1), m2 = pair (f0.m2, f1.m2);
    auto ic1 = pair (f0.ic1eq, f1.ic1eq);
    auto ic2 = pair (f0.ic2eq, f1.ic2eq);
    const auto two = Lanes::expand (2.0f);
    // The mask of lanes whose non-finite state is acted on: bit 0 for channel 0 and bit 1 for
    // channel 1.
    const auto usedLanes = lanesInUse > 1 ? 3 : 1;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto x = pair (input[0][n], in1[n]);
        const auto d = x - ic2;
        const auto bp = a1 * ic1 + a2 * d;
        const auto lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = two * bp - ic1;
        ic2 = two * lp - ic2;

        // A non-finite value would otherwise stay in the integrators for good.
        if (const auto bad = nonFiniteLanes (ic1 + ic2) & usedLanes; bad != 0)
        {
            // Builds an all-ones mask in each bad lane; andnot then zeroes only those lanes,
            // matching a per-channel reset().
            const auto cleared = _mm_castsi128_ps (_mm_set_epi32 (0, 0, (bad & 2) != 0 ? -1 : 0, (bad & 1) != 0 ? -1 : 0));
            ic1 = Lanes::fromNative (_mm_andnot_ps (cleared, ic1.value));
            ic2 = Lanes::fromNative (_mm_andnot_ps (cleared, ic2.value));
        }

        const auto y = m0 * x + m1 * bp + m2 * lp;
        output[0][n] = laneOf (y, 0);

        if (lanesInUse > 1)
            output[1][n] = laneOf (y, 1);
    }

    for (int lane = 0; lane < lanesInUse; ++lane)
    {
        slot.svfs[lane].ic1eq = laneOf (ic1, lane);
        slot.svfs[lane].ic2eq = laneOf (ic2, lane);
    }

    return true;
}
#else
bool runStateVariablePair (FilterSlot&, const float* const*, float* const*, int, int) noexcept
{
    return false;
}
#endif
} // namespace zephra
