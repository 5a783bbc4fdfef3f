/*
 * Implements the filter engine. The constructor looks up the parameters once, prepareDsp sizes
 * buffers, oversamplers, slots and smoothers, and processDsp cuts each host block into chunks no
 * longer than the prepared block size. Each chunk copies its dry input, goes up through the 4x wet
 * oversampler, and is filtered in control steps of 16 host samples, where the LFO, the envelope
 * and the smoothers set a cutoff that glides in log2 between steps. The chunk then comes back down
 * and is mixed with a dry signal delayed by the reported latency and blended with a copy passed
 * through the dry oversampler. A type change crossfades from the old slot to the new one over
 * about 10 ms.
 */
#include "plugin/ZephraProcessor.h"

#include "plugin/DryPath.h"
#include "plugin/FactoryPresets.h"
#include "plugin/FilterMath.h"
#include "plugin/FilterResponse.h"
#include "plugin/LadderPair.h"
#include "plugin/StateVariablePair.h"
#include "plugin/Lfo.h"
#include "plugin/ZephraParameters.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zephra
{
namespace
{
    // Factor index 2 gives 1 << 2 = 4 oversampled samples per host sample; maxOversampledStep (64)
    // must equal controlStep (16) times this, which filterStep's static_assert checks.
    constexpr int oversamplingFactorIndex = 2;         // 4x
    constexpr int oversamplingFactor = 1 << oversamplingFactorIndex;
    constexpr int numProcessedChannels = 2;

    // The crossfade is counted in oversampled samples (0.01 s at 48 kHz × 4 = 1920) and the
    // smoothers in host samples.
    constexpr double crossfadeSeconds = 0.01;
    constexpr double modulationRampSeconds = 0.03;
    constexpr double mixRampSeconds = 0.05;
    constexpr double lfoSmoothingSeconds = 0.002;
    constexpr unsigned randomSeed = 0x5EED;            // the random steps repeat after every reset

    // ±100 % depth or envelope amount moves the cutoff by ±4 octaves, a factor of 2^4 = 16 either
    // way.
    constexpr float octavesPerFullDepth = 4.0f;
    // The filters run oversampled, so they may go up to 0.45 of the host rate; the top cutoff is
    // the larger of this and 20 kHz.
    constexpr float cutoffLimitOfHostRate = 0.45f;
    constexpr float lowestCutoffHz = 20.0f;
    constexpr float highestCutoffSettingHz = 20000.0f;
    constexpr float combFeedbackAtFullResonance = 0.97f;
    // Full spread shifts channel 1's LFO by half a cycle, putting it in antiphase with channel 0.
    constexpr double maximumSpreadCycles = 0.5;

    template <typename Parameter>
    Parameter* lookUp (juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        // A missing or wrongly typed parameter gives null here; only the debug assertion catches
        // it.
        auto* parameter = dynamic_cast<Parameter*> (state.getParameter (id));
        jassert (parameter != nullptr);
        return parameter;
    }

    float decibelsToGain (float db) noexcept
    {
        // Computes 10^(db/20): 0 dB gives 1, and 6 dB gives about 1.995.
        return std::pow (10.0f, 0.05f * db);
    }
} // namespace

//==============================================================================
ZephraProcessor::ZephraProcessor()
    : corvel::CorvelProcessor (createParameterLayout(), "Zephra", createFactoryPresets())
{
    // The typed pointers are cached once, so the audio thread reads values without looking up IDs.
    typeParam = lookUp<juce::AudioParameterChoice> (parameters, ids::type);
    lfoNoteParam = lookUp<juce::AudioParameterChoice> (parameters, ids::lfoNote);
    lfoShapeParam = lookUp<juce::AudioParameterChoice> (parameters, ids::lfoShape);
    cutoffParam = lookUp<juce::AudioParameterFloat> (parameters, ids::cutoff);
    resonanceParam = lookUp<juce::AudioParameterFloat> (parameters, ids::resonance);
    driveParam = lookUp<juce::AudioParameterFloat> (parameters, ids::drive);
    lfoRateParam = lookUp<juce::AudioParameterFloat> (parameters, ids::lfoRate);
    lfoDepthParam = lookUp<juce::AudioParameterFloat> (parameters, ids::lfoDepth);
    stereoPhaseParam = lookUp<juce::AudioParameterFloat> (parameters, ids::stereoPhase);
    envAmountParam = lookUp<juce::AudioParameterFloat> (parameters, ids::envAmount);
    envAttackParam = lookUp<juce::AudioParameterFloat> (parameters, ids::envAttack);
    envReleaseParam = lookUp<juce::AudioParameterFloat> (parameters, ids::envRelease);
    mixParam = lookUp<juce::AudioParameterFloat> (parameters, ids::mix);
    outputParam = lookUp<juce::AudioParameterFloat> (parameters, ids::output);
    lfoSyncParam = lookUp<juce::AudioParameterBool> (parameters, ids::lfoSync);
}

ZephraProcessor::~ZephraProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ZephraProcessor::createParameterLayout()
{
    return zephra::createParameterLayout();
}

std::vector<corvel::FactoryPreset> ZephraProcessor::createFactoryPresets()
{
    return zephra::createFactoryPresets();
}

double ZephraProcessor::getTailLengthSeconds() const
{
    return filterTailSeconds (typeParam->getIndex(), cutoffParam->get(), resonanceParam->get(),
                              lfoDepthParam->get(), envAmountParam->get());
}

//==============================================================================
void ZephraProcessor::prepareDsp (double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    // A block size of zero or less is raised to 1 so that the chunk loop in processDsp always
    // advances.
    maxBlockSize = std::max (newMaxBlockSize, 1);

    // The oversamplers' latency-matching delay lines take blocks of exactly the channel count they
    // were prepared for, so they are prepared for the bus layout's (one for a mono layout).
    preparedChannels = juce::jlimit (1, numProcessedChannels, getMainBusNumOutputChannels());
    wetOversampler.prepare (preparedChannels, maxBlockSize);
    wetOversampler.setFactor (oversamplingFactorIndex);
    // Taken from the factor index the bank reports after setFactor: at 44.1 kHz and index 2 this
    // is 176.4 kHz, the rate every slot and the crossfade length use.
    oversampledRate = (double) (1 << wetOversampler.getFactorIndex()) * sampleRate;

    // The wet path's latency goes to the host; runDryPathAndMix delays the dry signal by the same
    // amount so both line up.
    const auto latency = wetOversampler.getLatencySamples (oversamplingFactorIndex);
    setLatency (latency);

    // Prepared like the wet bank, so a dry copy passed through it carries the same phase response
    // as the filtered path.
    dryOversampler.prepare (preparedChannels, maxBlockSize);
    dryOversampler.setFactor (oversamplingFactorIndex);

    // Two channels even for a mono layout, matching the fixed two-entry per-channel arrays.
    dryInput.setSize (numProcessedChannels, maxBlockSize);
    dryReference.setSize (numProcessedChannels, maxBlockSize);
    dryReference.clear();

    for (int ch = 0; ch < numProcessedChannels; ++ch)
    {
        // The delay memory holds exactly latency samples; a negative latency counts as none.
        delayMemory[ch].assign ((size_t) std::max (latency, 0), 0.0f);
        delayedDry[ch].assign ((size_t) maxBlockSize, 0.0f);
    }

    for (auto& slot : slots)
        slot.prepare (oversampledRate);

    // At least one sample, so the division by fadeLength in filterStep is defined.
    fadeLength = std::max (1, (int) std::round (crossfadeSeconds * oversampledRate));
    fadeRemaining = 0;
    // Equal types mean no crossfade is pending after preparation.
    currentType = previousType = typeParam->getIndex();

    envelope.sampleRate = sampleRate;
    // Recomputes the envelope's coefficients for the new rate with the times it already held.
    envelope.setTimes (envelope.attackMs, envelope.releaseMs);
    envelope.reset();

    // The cutoff is smoothed multiplicatively, so a ramp moves evenly in octaves rather than in
    // Hz.
    cutoffSmoother.reset (sampleRate, modulationRampSeconds);
    outputSmoother.reset (sampleRate, mixRampSeconds);
    mixSmoother.reset (sampleRate, mixRampSeconds);

    for (auto* smoother : { &lfoDepthSmoother, &envAmountSmoother, &resonanceSmoother, &driveSmoother })
        smoother->reset (sampleRate, modulationRampSeconds);

    cutoffSmoother.setCurrentAndTargetValue (cutoffParam->get());
    // The first target of the random shape, in [-1, 1).
    randomNext = 2.0f * random.nextFloat() - 1.0f;

    // The next control step loads LFO smoothing and cutoff glides straight with their values
    // instead of ramping from stale ones.
    jumpToTargets = true;
}

void ZephraProcessor::resetDsp()
{
    wetOversampler.reset();
    dryOversampler.reset();

    for (auto& memory : delayMemory)
        std::fill (memory.begin(), memory.end(), 0.0f);

    for (auto& slot : slots)
        slot.reset();

    fadeRemaining = 0;

    envelope.reset();
    lfoPhase = 0.0;
    // Reseeding makes the random sequence identical after each reset: randomHeld starts at 0 and
    // randomNext is the first draw.
    random.setSeed (randomSeed);
    randomHeld = 0.0f;
    randomNext = 2.0f * random.nextFloat() - 1.0f;

    jumpToTargets = true;
}

//==============================================================================
void ZephraProcessor::processDsp (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>*)
{
    // firstBlock comes from the framework base; on it, old filter state is dropped and
    // updateTargets snaps every smoother to its target.
    if (firstBlock)
        clearForFirstBlock();

    readHostPosition();

    // Channels beyond the prepared count are left untouched, since the oversamplers take only the
    // count they were prepared for.
    const auto numChannels = std::min (main.getNumChannels(), preparedChannels);
    const auto length = main.getNumSamples();

    if (numChannels == 0 || maxBlockSize <= 0)
        return;

    // A block longer than the prepared size runs in pieces: 1000 samples at 512 give chunks of 512
    // and 488, and chunkOffset lets LFO sync and the dry reference place each chunk.
    for (int offset = 0; offset < length; offset += maxBlockSize)
    {
        chunkOffset = offset;
        // The chunk points into main's channel memory, so processing it writes the host buffer in
        // place.
        juce::AudioBuffer<float> chunk (main.getArrayOfWritePointers(), numChannels, offset,
                                        std::min (maxBlockSize, length - offset));
        processChunk (chunk);
    }

    // Only a block with samples has published live values. The audio thread is the only writer, so a
    // plain increment is enough (no locked read-modify-write).
    if (length > 0)
        processedBlocks.store (processedBlocks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// After a reset or a gap the old filter and dry states belong to audio that is gone. The wet
// oversampler is left alone: the framework's declick covers its short memory.
void ZephraProcessor::clearForFirstBlock() noexcept
{
    for (auto& slot : slots)
        slot.reset();

    for (auto& memory : delayMemory)
        std::fill (memory.begin(), memory.end(), 0.0f);

    dryOversampler.reset();
    fadeRemaining = 0;
    currentType = previousType = typeParam->getIndex();
    jumpToTargets = true;
}

void ZephraProcessor::readHostPosition() noexcept
{
    // Cleared first, so any missing piece of transport information below leaves the LFO
    // free-running for this block.
    hostPlaying = false;

    if (! lfoSyncParam->get())
        return;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (position->getIsPlaying())
            {
                if (const auto ppq = position->getPpqPosition())
                {
                    hostPlaying = true;
                    hostPpq = *ppq;
                    // A missing tempo falls back to 120 BPM, as in updateLfoRate.
                    hostBpm = position->getBpm().orFallback (120.0);
                }
            }
        }
    }
}

//==============================================================================
void ZephraProcessor::processChunk (juce::AudioBuffer<float>& chunk)
{
    const auto numChannels = std::min (chunk.getNumChannels(), numProcessedChannels);
    const auto numSamples = chunk.getNumSamples();

    // The type, the LFO rate and the smoother targets are read once per chunk, so a change inside
    // a chunk takes effect at the next one.
    startCrossfadeOnTypeChange (typeParam->getIndex());
    const auto shape = lfo::toLfoShape (lfoShapeParam->getIndex());

    const auto rate = updateLfoRate();
    liveLfoRateHz.store ((float) rate, std::memory_order_relaxed);
    updateTargets();
    // Spread 0 to 100 % becomes a phase offset of 0 to 0.5 cycles: 50 % gives 0.25.
    const auto spreadOffset = (double) stereoPhaseParam->get() / 100.0 * maximumSpreadCycles;

    // Copied before oversampling because the wet path overwrites chunk in place; the envelope
    // follower and the dry path both read this copy.
    copyDryInput (chunk, numChannels, numSamples);

    juce::dsp::AudioBlock<float> hostBlock (chunk);
    auto oversampled = wetOversampler.processUp (hostBlock);
    runFilter (oversampled, numChannels, numSamples, shape, spreadOffset, rate);
    // processDown writes the filtered signal back into hostBlock, that is into chunk.
    wetOversampler.processDown (hostBlock);

    runDryPathAndMix (chunk, numChannels, numSamples);
}

// A type change while a crossfade runs waits for it to finish, so at most two filters ever run.
void ZephraProcessor::startCrossfadeOnTypeChange (int type) noexcept
{
    // A request during a running fade is not lost: currentType still differs, so the first chunk
    // after the fade ends starts the new crossfade.
    if (type == currentType || fadeRemaining != 0)
        return;

    previousType = currentType;
    currentType = type;
    // The idle slot becomes active and starts from a reset state, while the old slot keeps its
    // state for fading out.
    activeSlot = 1 - activeSlot;
    slots[activeSlot].reset();
    fadeRemaining = fadeLength;
}

double ZephraProcessor::updateLfoRate() noexcept
{
    // Free mode uses the rate parameter in Hz directly; runFilter then advances lfoPhase on its
    // own.
    if (! lfoSyncParam->get())
        return lfoRateParam->get();

    auto bpm = 120.0;

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto hostTempo = position->getBpm())
                bpm = *hostTempo;

    // The clamp keeps an out-of-range choice index from reading past noteValues.
    const auto note = std::clamp (lfoNoteParam->getIndex(), 0, (int) noteValues.size() - 1);
    const auto beats = noteValues[(size_t) note].beats;

    if (hostPlaying)
    {
        // While the transport plays, the phase is locked to the host position at this chunk's
        // offset, replacing the accumulated phase.
        const auto locked = lfo::syncedPhase (hostPpq, hostBpm, chunkOffset, sampleRate, beats);

        // Falling back by more than half a cycle means a new cycle began or the transport jumped.
        if (lfoPhase - 0.5 > locked)
            advanceRandomStep();

        // With the check above, going from 0.95 to 0.02 draws a new random step, while a small
        // correction from 0.30 back to 0.28 does not.
        lfoPhase = locked;
    }

    // The rate uses the host tempo even when the transport is stopped, or 120 BPM when the host
    // gives none.
    return lfo::syncedRateHz (bpm, beats);
}

void ZephraProcessor::updateTargets() noexcept
{
    // Depth and amount targets are in octaves (50 % depth gives 2), resonance in 0 to 1, and drive
    // and output as linear gains.
    setSmoothedTarget (lfoDepthSmoother, lfoDepthParam->get() / 100.0f * octavesPerFullDepth);
    setSmoothedTarget (envAmountSmoother, envAmountParam->get() / 100.0f * octavesPerFullDepth);
    setSmoothedTarget (resonanceSmoother, resonanceParam->get() / 100.0f);
    setSmoothedTarget (driveSmoother, decibelsToGain (driveParam->get()));

    if (firstBlock)
        previousDrive = driveSmoother.getCurrentValue();

    envelope.setTimes (envAttackParam->get(), envReleaseParam->get());

    setSmoothedTarget (cutoffSmoother, cutoffParam->get());
    setSmoothedTarget (mixSmoother, mixParam->get() / 100.0f);
    setSmoothedTarget (outputSmoother, decibelsToGain (outputParam->get()));
}

void ZephraProcessor::setSmoothedTarget (MultiplicativeSmoother& smoother, float value) noexcept
{
    // On the first block values jump, so nothing ramps from defaults at load or after a reset; the
    // linear overload below follows the same rule.
    if (firstBlock)
        smoother.setCurrentAndTargetValue (value);
    else
        smoother.setTargetValue (value);
}

void ZephraProcessor::setSmoothedTarget (LinearSmoother& smoother, float value) noexcept
{
    if (firstBlock)
        smoother.setCurrentAndTargetValue (value);
    else
        smoother.setTargetValue (value);
}

void ZephraProcessor::advanceRandomStep() noexcept
{
    // The value the random shape was heading for becomes the held one, and a new target in [-1, 1)
    // is drawn.
    randomHeld = randomNext;
    randomNext = 2.0f * random.nextFloat() - 1.0f;
}

void ZephraProcessor::copyDryInput (const juce::AudioBuffer<float>& chunk, int numChannels, int numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
        dryInput.copyFrom (ch, 0, chunk, ch, 0, numSamples);
}

//==============================================================================
void ZephraProcessor::runFilter (juce::dsp::AudioBlock<float>& oversampled, int numChannels, int numSamples,
                                 LfoShape shape, double spreadOffset, double lfoRateHz)
{
    // Cutoffs above 20 kHz are allowed only where 0.45 of the host rate exceeds it: at 96 kHz
    // maxCut is 43.2 kHz, and at 44.1 kHz it stays 20 kHz.
    const auto limit = cutoffLimitOfHostRate * (float) sampleRate;
    const auto maxCut = std::max (highestCutoffSettingHz, limit);
    const auto smoothingSteps = lfo::isSmoothedShape (shape);

    // Each control step covers up to 16 host samples; 40 samples give steps of 16, 16 and 8.
    for (int pos = 0; pos < numSamples; pos += controlStep)
    {
        const auto m = std::min (controlStep, numSamples - pos);

        for (int i = 0; i < m; ++i)
        {
            auto peak = 0.0f;

            // The envelope follows the louder channel of the dry input, one host sample at a time.
            for (int ch = 0; ch < numChannels; ++ch)
                peak = std::max (peak, std::abs (dryInput.getSample (ch, pos + i)));

            envelope.process (peak);
        }

        // skip(m) advances each smoother by m samples and returns the value reached at the step's
        // end, which the whole step then uses.
        const auto cutoff = cutoffSmoother.skip (m);
        const auto depth = lfoDepthSmoother.skip (m);
        const auto amount = envAmountSmoother.skip (m);
        const auto res = resonanceSmoother.skip (m);
        const auto driveEnd = driveSmoother.skip (m);

        // Advances the phase every step in both modes; in sync mode the chunk-start relock in
        // updateLfoRate then replaces it.
        lfoPhase += m * lfoRateHz / sampleRate;

        if (lfoPhase >= 1.0)
        {
            // Only the fractional part is kept, and one random step is taken however many cycles
            // passed.
            lfoPhase -= std::floor (lfoPhase);
            advanceRandomStep();
        }

        const auto envOctaves = amount * envelope.unitLevel();
        // Per-step coefficient of a one-pole smoother with a 2 ms time constant: for m = 16 at 48
        // kHz, exp(-16/96) ≈ 0.846.
        const auto smoothingCoeff = (float) std::exp (-m / (lfoSmoothingSeconds * sampleRate));
        const auto combFeedback = combFeedbackAtFullResonance * res;
        CutoffGlide glides[numProcessedChannels];
        float* samples[numProcessedChannels] {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto channelPhase = ch == 0 ? lfoPhase : lfoPhase + spreadOffset;
            const auto phase = (float) lfo::wrap (channelPhase);

            // Channel 1 may already be past the wrap that will make randomNext the held value.
            const auto randomValue = ch == 1 && lfoPhase + spreadOffset >= 1.0 ? randomNext : randomHeld;
            const auto v = depth * lfo::shapeValue (shape, phase, randomValue);

            // Two cascaded one-pole stages soften the shapes that isSmoothedShape selects; on a
            // jump both stages load the raw value instead of sliding from stale state.
            if (smoothingSteps && ! jumpToTargets)
            {
                lfoSmooth1[ch] = (lfoSmooth1[ch] - v) * smoothingCoeff + v;
                lfoSmooth2[ch] = (lfoSmooth2[ch] - lfoSmooth1[ch]) * smoothingCoeff + lfoSmooth1[ch];
            }
            else
            {
                lfoSmooth1[ch] = lfoSmooth2[ch] = v;
            }

            // Cutoff in Hz: 1 kHz with +1 octave of envelope and −0.5 octave of LFO gives 2^0.5 ×
            // 1000 ≈ 1414 Hz, then clamped to [20 Hz, maxCut].
            auto f = std::exp2 (envOctaves + lfoSmooth2[ch]) * cutoff;
            f = f < lowestCutoffHz ? lowestCutoffHz : std::min (maxCut, f);

            const auto lf = std::log2 (f);
            // The glide runs from last step's log2 cutoff to this one; on a jump both ends are
            // equal, so runSlot sees no change.
            glides[ch] = { f, lf, jumpToTargets ? lf : previousLog2Cutoff[ch] };
            previousLog2Cutoff[ch] = lf;
            // This step's oversampled samples start at pos × 4.
            samples[ch] = oversampled.getChannelPointer ((size_t) ch) + pos * oversamplingFactor;

            if (ch == 0)
            {
                // The editor sees the cutoff capped at the host-rate limit.
                liveCutoffHz.store (std::min (limit, f), std::memory_order_relaxed);
                liveLfoPhase.store (phase, std::memory_order_relaxed);
            }
        }

        // Returns the fade samples still left after this step, which carry over into the next
        // step.
        fadeRemaining = filterStep (samples, numChannels, m * oversamplingFactor, glides, res, driveEnd,
                                    combFeedback, fadeRemaining, limit);
        // This step's end drive is where the next step's drive ramp starts.
        previousDrive = driveEnd;
        jumpToTargets = false;
    }
}

int ZephraProcessor::filterStep (float* const* samples, int numChannels, int numOversampled,
                                 const CutoffGlide* glides, float resonance, float driveEnd, float combFeedback,
                                 int fadeStart, float limit) noexcept
{
    auto& active = slots[activeSlot];
    auto& fading = slots[1 - activeSlot];
    const auto activeType = toFilterType (currentType);
    const auto fadingType = toFilterType (previousType);

    // How many samples of this step still fall inside the fade: with 64 in the step, 1920 left
    // gives 64 and 30 left gives 30.
    const auto lastFaded = std::min (numOversampled, std::max (fadeStart, 0));

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& glide = glides[ch];
        // Coefficients are set for the step's end cutoff, warped for the oversampled rate; the
        // fading slot is tuned too only while it still has samples to produce.
        active.setCoefficients (currentType, ch, warpCutoff (currentType, glide.cutoffHz, oversampledRate), resonance, driveEnd);

        if (lastFaded > 0)
            fading.setCoefficients (previousType, ch, warpCutoff (previousType, glide.cutoffHz, oversampledRate), resonance, driveEnd);
    }

    const SlotStep step { glides, numChannels, numOversampled, resonance, driveEnd, combFeedback, limit };

    if (lastFaded == 0)
    {
        runSlot (active, activeType, samples, samples, numOversampled, step);
        return 0;
    }

    // The outgoing filter runs first, on the same input, for the samples of the fade that fall
    // into this step; the slots are independent, so each can run its channels side by side.
    static_assert (maxOversampledStep == controlStep * oversamplingFactor);
    // Scratch on the stack for the outgoing filter; numOversampled never exceeds 64 because each
    // step has at most controlStep host samples.
    float fadedSamples[numProcessedChannels][maxOversampledStep];
    float* faded[numProcessedChannels] { fadedSamples[0], fadedSamples[1] };
    // The fading slot must read the input before the active slot overwrites it in place; swapping
    // these two calls would feed it filtered audio.
    runSlot (fading, fadingType, samples, faded, lastFaded, step);
    runSlot (active, activeType, samples, samples, numOversampled, step);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int k = 1; k <= lastFaded; ++k)
        {
            // The gain falls by 1/fadeLength per sample: with fadeLength and fadeStart both 1920,
            // the first sample is all old filter and the next takes 1919/1920 of it.
            const auto fadeGain = (float) (fadeStart - (k - 1)) / (float) fadeLength;
            auto& y = samples[ch][k - 1];
            y += (faded[ch][k - 1] - y) * fadeGain;
        }
    }

    // With 30 left and 64 in the step this returns 0, ending the fade.
    return std::max (fadeStart - numOversampled, 0);
}

void ZephraProcessor::runSlot (FilterSlot& slot, FilterType type, const float* const* input, float* const* output,
                               int numSamples, const SlotStep& step) noexcept
{
    const auto numChannels = step.numChannels;
    const auto lastOfStep = step.length;
    const auto stepLength = (float) step.length;
    // The drive ramps over the full step length, not over numSamples, so the fading slot's shorter
    // run follows the same ramp as the active one.
    const auto driveSlope = (step.driveEnd - previousDrive) / stepLength;

    bool changed[numProcessedChannels] {};
    float logSlope[numProcessedChannels] {};
    float combDelay[numProcessedChannels] {};

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& glide = step.glides[ch];
        // A channel glides only when its log2 cutoff moved since the last step.
        changed[ch] = glide.previousLog2 != glide.log2Cutoff;
        logSlope[ch] = (glide.log2Cutoff - glide.previousLog2) / stepLength;
        // One period of the cutoff in oversampled samples: 176.4 kHz at 1 kHz gives a delay of
        // 176.4.
        combDelay[ch] = (float) oversampledRate / std::min (step.limit, glide.cutoffHz);
    }

    if (isLadderType (type))
    {
        LadderStepGlide ladderGlide;
        ladderGlide.previousDrive = previousDrive;
        ladderGlide.driveSlope = driveSlope;
        ladderGlide.stepLength = step.length;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            ladderGlide.changed[ch] = changed[ch];
            ladderGlide.startLog2Cutoff[ch] = step.glides[ch].previousLog2;
            ladderGlide.endLog2Cutoff[ch] = step.glides[ch].log2Cutoff;
            ladderGlide.endCutoffHz[ch] = step.glides[ch].cutoffHz;
        }

        // When the ladder kernel returns true it has run the whole step; otherwise the loop below
        // does.
        if (runLadderPair (slot, type, input, output, numChannels, numSamples, ladderGlide))
            return;
    }

    // With the cutoff standing still and the drive stage transparent, the state-variable types
    // are the plain two-pole recursion, which runs both channels side by side.
    const auto anyGlide = changed[0] || changed[1];
    // changed[1] stays false in mono from its zero initialisation, so anyGlide only reflects
    // channel 0 there.
    const auto isStateVariable = type == FilterType::lp12 || type == FilterType::hp12 || type == FilterType::band
                              || type == FilterType::notch;

    // These conditions are what runStateVariablePair requires: fixed coefficients and a drive of
    // at most 1 at both ends of the ramp; it may still decline, leaving the loop below to run.
    if (isStateVariable && ! anyGlide && previousDrive <= 1.0f && step.driveEnd <= 1.0f
        && runStateVariablePair (slot, input, output, numChannels, numSamples))
        return;

    const auto index = toIndex (type);
    const auto rate = (float) oversampledRate;

    // The Q, and so the damping, stays put for the whole step; only the cutoff glides.
    const auto damping = StateVariableFilter::dampingFor (resonanceToQ (step.resonance));

    for (int k = 1; k <= numSamples; ++k)
    {
        // Drive at sample k, reaching driveEnd at k = step length.
        const auto drive = previousDrive + (float) k * driveSlope;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (changed[ch])
            {
                const auto& glide = step.glides[ch];
                // The step's last sample lands exactly on the end cutoff; in between the cutoff
                // moves evenly in octaves, so from 2^10 to 2^11 Hz over 64 samples, sample 32 is
                // 2^10.5 ≈ 1448 Hz.
                const auto f = k == lastOfStep ? glide.cutoffHz : std::exp2 (glide.previousLog2 + (float) k * logSlope[ch]);

                // The comb takes its tuning per sample and has no coefficients to set.
                if (type == FilterType::comb)
                    combDelay[ch] = rate / std::min (step.limit, f);
                else
                    slot.glideCutoff (type, ch, warpCutoff (index, f, oversampledRate), damping);
            }

            output[ch][k - 1] = slot.processSample (index, ch, input[ch][k - 1], combDelay[ch], step.combFeedback, drive);
        }
    }
}

//==============================================================================
void ZephraProcessor::runDryPathAndMix (juce::AudioBuffer<float>& chunk, int numChannels, int numSamples)
{
    // prepareDsp sizes the delay memory to the latency and every buffer here to the block size the
    // host announced, and chunks never exceed it. What may grow on the audio thread: the block-long
    // dry reference, only when a host sends a longer block than it announced, and the delay memory,
    // only when a latency reported since preparation is longer than it has held.
    const auto latency = getLatencySamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        jassert ((int) delayedDry[ch].size() >= numSamples);
        // The delay memory is brought to the current latency before the dry input is delayed by
        // it.
        dry::matchLatency (delayMemory[ch], latency);
        dry::delay (delayMemory[ch], dryInput.getReadPointer (ch), delayedDry[ch].data(), numSamples);
    }

    {
        auto matched = juce::dsp::AudioBlock<float> (dryInput)
                           .getSubsetChannelBlock (0, (size_t) numChannels)
                           .getSubBlock (0, (size_t) numSamples);
        // The dry copy passes up and down through its own oversampler in place, so it lines up
        // with the wet path in phase as well as in time.
        dryOversampler.processUp (matched);
        dryOversampler.processDown (matched);
    }

    // Grows only when this chunk reaches past the buffer, keeping what earlier chunks of the block
    // wrote; the reference covers the whole host block from chunkOffset on.
    if (dryReference.getNumChannels() < numChannels || dryReference.getNumSamples() < chunkOffset + numSamples)
        dryReference.setSize (std::max (numProcessedChannels, numChannels),
                              std::max (maxBlockSize, chunkOffset + numSamples), true, false, true);

    float* out[numProcessedChannels] {};
    const float* matchedDry[numProcessedChannels] {};
    float* reference[numProcessedChannels] {};

    for (int ch = 0; ch < numChannels; ++ch)
    {
        out[ch] = chunk.getWritePointer (ch);
        matchedDry[ch] = dryInput.getReadPointer (ch);
        reference[ch] = dryReference.getWritePointer (ch, chunkOffset);
    }

    for (int l = 0; l < numSamples; ++l)
    {
        // Mix and output gain move once per host sample.
        const auto mix = mixSmoother.getNextValue();
        const auto gain = outputSmoother.getNextValue();
        // dry::matchedShare sets how far the reference moves from the plainly delayed dry toward
        // the oversampled copy at this mix.
        const auto share = dry::matchedShare (mix);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto d = delayedDry[ch][(size_t) l];
            const auto ref = d + share * (matchedDry[ch][l] - d);
            reference[ch][l] = ref;
            // Wet is crossfaded against the reference, then the output gain applies: mix 0.25, wet
            // 1 and reference 0.2 give 0.8 × 0.25 + 0.2 = 0.4 before gain.
            out[ch][l] = ((out[ch][l] - ref) * mix + ref) * gain;
        }
    }
}

bool ZephraProcessor::copyDrySignal (juce::AudioBuffer<float>& destination, int numChannels, int numSamples)
{
    // False when the reference holds fewer samples or channels than asked for.
    if (dryReference.getNumSamples() < numSamples || dryReference.getNumChannels() < numChannels)
        return false;

    if (numSamples <= 0)
        return true;

    // Copies the dry reference from the last processed block, starting at its first sample.
    for (int ch = 0; ch < numChannels; ++ch)
        destination.copyFrom (ch, 0, dryReference, ch, 0, numSamples);

    return true;
}
} // namespace zephra

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point JUCE's plugin wrappers call to create an instance; the caller owns the
    // returned processor.
    return new zephra::ZephraProcessor();
}
