#pragma once

#include <vector>

namespace zephra
{
/** The pieces of the dry path that need no processor state: the latency delay and the blend
    between the plainly delayed dry and the oversampler-matched dry.
*/
namespace dry
{
/** Makes `memory` the delay for `latency` samples: when its length differs (the reported latency
    changed without a new preparation) it restarts from silence at the new length. Allocates only
    when the new length exceeds what the memory ever held; the normal case, an unchanged latency,
    touches nothing.
*/
void matchLatency (std::vector<float>& memory, int latency);

/** Writes `input` delayed by `memory.size()` samples into `output` and keeps the last
    `memory.size()` input samples in `memory` for the next call. `output` holds at least n samples.
*/
void delay (std::vector<float>& memory, const float* input, float* output, int n) noexcept;

/** The share of the phase-matched dry at a mix of 0..1: 0 at mix 0, 1 from 2 % on, a smoothstep
    between, so a fully dry setting is the untouched input while any audible wet share gets a dry
    signal that lines up in phase with it.
*/
inline float matchedShare (float mix) noexcept
{
    constexpr float fullFromMix = 50.0f;   // reaches 1 at 2 %
    const auto w = mix * fullFromMix < 1.0f ? mix * fullFromMix : 1.0f;
    return (3.0f - 2.0f * w) * w * w;
}
} // namespace dry
} // namespace zephra
