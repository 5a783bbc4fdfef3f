#pragma once

#include "plugin/FilterSlot.h"

namespace zephra
{
/** How the ladder coefficients of a slot move through one control step of `stepLength`
    oversampled samples, k = 1 .. stepLength: the drive ramps linearly from `previousDrive` by
    `driveSlope` per sample; a channel whose cutoff `changed` glides in log frequency from
    `startLog2Cutoff` to `endCutoffHz`, which it reaches exactly at the last sample, and is
    otherwise left at the coefficients `FilterSlot::setCoefficients` gave it for the step.
*/
struct LadderStepGlide
{
    int stepLength = 1;
    float previousDrive = 1.0f;
    float driveSlope = 0.0f;
    bool changed[FilterSlot::numChannels] {};
    float startLog2Cutoff[FilterSlot::numChannels] {};
    float endLog2Cutoff[FilterSlot::numChannels] {};
    float endCutoffHz[FilterSlot::numChannels] {};
};

/** The builds of `runLadderPair`, from the one for every x86-64 processor to the widest. */
enum class LadderPairBuild
{
    sse2,       // two double lanes, every x86-64 processor
    avx2Fma,    // the same with AVX2 and fused multiply-add
    avx512      // the same with AVX-512's 32 vector registers as well
};

/** Runs one control step of the ladders of a slot (type "LP 24" or "HP 24") for both channels at
    once, the two channels side by side in SIMD lanes and in double precision: the same formulas
    as `FilterSlot::processSample` with `glideCutoff` before every sample, evaluated without
    branches in the feedback path. The ladder is latency-bound (each sample waits for the one
    before), so two channels cost about as much as one. `input` and `output` may be the same
    buffers; channel 1 is left alone when `numChannels` is 1. `numSamples` may stop short of the
    step's length (the outgoing slot of a crossfade that ends within the step).

    Runs the widest build this processor has, up to `widestAllowed` (the tests run each).

    Returns false, doing nothing, where this build has no vector form (the caller then runs the
    scalar kernel).
*/
bool runLadderPair (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                    int numChannels, int numSamples, const LadderStepGlide& glide,
                    LadderPairBuild widestAllowed = LadderPairBuild::avx512) noexcept;

/** Whether `runLadderPair` has this build on this processor. */
bool ladderPairHasBuild (LadderPairBuild build) noexcept;
} // namespace zephra
