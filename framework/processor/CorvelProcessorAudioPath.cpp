// The audio path of the framework processor: preparation, the block with its bypass, delta,
// level match and declick around the product's processing, and latency reporting. Everything here
// except prepareToPlay and setLatency from prepareDsp runs on the audio thread, which never locks
// or allocates.

#include "framework/audio/SampleChecks.h"
#include "framework/processor/CorvelProcessor.h"
#include "framework/state/Clock.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace corvel
{
namespace
{
    // The dry delay follows the product's latency only up to here (1.4 s at 48 kHz); a longer
    // latency is still reported to the host in full.
    constexpr int maxDryDelay = 65536;
    constexpr int samplesSinceFirstBlockCeiling = 1 << 30;
    constexpr int latencyTrackingSamples = 65536;

    constexpr double bypassRampSeconds = 0.03;
    constexpr double deltaRampSeconds = 0.02;
    constexpr double latencyFadeSeconds = 0.01;
    constexpr double declickSeconds = 0.007;

    // A reset request that arrives within this time of the previous block's end interrupts a
    // running stream, so the step it leaves at the block boundary would be audible.
    constexpr juce::uint32 declickWindowMs = 100;
    // No block for longer than this means the host stopped feeding us (transport stopped, a
    // jump, or a stall): the product's state no longer belongs to the signal that follows.
    constexpr juce::uint32 transportGapMs = 250;
    constexpr double gapPositionTolerance = 0.1;         // share of the elapsed samples
    constexpr double gapPositionSlackSeconds = 0.15;     // host buffering and timer jitter

    // The crossfade from the framework's delayed input to the product's own dry signal.
    constexpr int productDryFadeSamples = 256;

    constexpr float sampleLimit = 1.0e6f;

    int rampLength (double sampleRate, double seconds) noexcept
    {
        return (int) std::floor (sampleRate * seconds);
    }

    /** NaN and infinity become 0, absurd magnitudes are limited, so nothing after this step ever
        sees a value that could poison a filter state or a meter.
    */
    void sanitise (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                samples[i] = isFiniteSample (samples[i]) ? juce::jlimit (-sampleLimit, sampleLimit, samples[i]) : 0.0f;
        }
    }
} // namespace

//==============================================================================
// Nothing may leave the host's calls as an exception (see CorvelProcessorState.cpp). Only a failed
// allocation can throw here: the preparation is then left unfinished, and a block goes out silent.
void CorvelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
try
{
    preparing.exchange (true);

    const auto numChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    const auto blockLength = juce::jmax (0, maximumExpectedSamplesPerBlock);
    dryBuffer.setSize (numChannels, blockLength, false, false, true);
    productDry.setSize (numChannels, blockLength, false, false, true);

    if (monoToStereo)
        sidechainCopy.setSize (2, blockLength, false, false, true);

    dryDelay.prepare (numChannels);
    latencyFadeSamples = juce::jmax (1, (int) std::lround (newSampleRate * latencyFadeSeconds));

    const auto bypassed = isBypassed();
    wetGain.reset (rampLength (newSampleRate, bypassRampSeconds));
    wetGain.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);
    deltaGain.reset (rampLength (newSampleRate, deltaRampSeconds));
    deltaGain.setCurrentAndTargetValue (deltaEnabled.load() ? 1.0f : 0.0f);

    loudnessMatcher.prepare (newSampleRate);

    sampleRate = newSampleRate;
    declickLength = juce::jmax (1, (int) std::lround (newSampleRate * declickSeconds));
    declickPosition = declickLength;
    declickArmed = false;
    lastOutput[0] = lastOutput[1] = 0.0f;
    lastBlockTime = 0;
    expectedHostPosition = -1;

    inputAnalyzer.sampleRate.store (newSampleRate, std::memory_order_relaxed);
    outputAnalyzer.sampleRate.store (newSampleRate, std::memory_order_relaxed);

    prepareDsp (newSampleRate, maximumExpectedSamplesPerBlock);

    preparing.exchange (false);
    prepared.exchange (true);

    resetDsp();

    firstBlock = true;
    resetRequested.exchange (false);
    wetMuteSamples = 0;
    latencyTracking = false;
    wetFadeRemaining = 0;
    jumpRamps = true;

    dryDelay.jumpTo (dryDelayTarget());
}
catch (...)
{
    preparing.exchange (false);
}

//==============================================================================
void CorvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
try
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto bypassed = isBypassed();
    const auto now = clock::millisecondCounter();

    honourResetRequest (now);
    const auto hostPosition = readHostPosition();
    detectTransportGap (now, hostPosition, bypassed);

    const auto hostBufferWasClear = buffer.hasBeenCleared();

    for (int channel = getTotalNumInputChannels();
         channel < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, numSamples);

    // The main output bus starts at channel 0 and shares its channels with the main input.
    const auto mainChannels = getBusCount (false) > 0
                                  ? juce::jmin (getChannelCountOfBus (false, 0), buffer.getNumChannels())
                                  : 0;
    juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), mainChannels, numSamples);

    juce::AudioBuffer<float> sidechainView;
    juce::AudioBuffer<float>* sidechain = nullptr;

    if (getBusCount (true) > 1)
    {
        if (const auto* bus = getBus (true, 1); bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() > 0)
        {
            const auto first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
            const auto count = juce::jmin (bus->getNumberOfChannels(), buffer.getNumChannels() - first);

            if (count > 0)
            {
                sidechainView.setDataToReferTo (buffer.getArrayOfWritePointers() + first, count, numSamples);
                sidechain = &sidechainView;
            }
        }
    }

    if (getBusCount (true) > 0 && getChannelCountOfBus (true, 0) == 1 && main.getNumChannels() == 2)
    {
        // With a mono main input the sidechain's first channel shares the buffer channel that the
        // copy below fills, so the sidechain is saved first.
        if (sidechain != nullptr)
            copySidechainForMonoToStereo (sidechainView, numSamples);

        if (numSamples > 0 && ! hostBufferWasClear)
            main.copyFrom (1, 0, main, 0, 0, numSamples);
    }

    growDryBuffers (numSamples);
    const auto numCh = juce::jmin (main.getNumChannels(), dryBuffer.getNumChannels());

    sanitise (main, numSamples);

    if (sidechain != nullptr)
        sanitise (*sidechain, numSamples);

    inputMeter.measureBlock (main);
    inputAnalyzer.push (main);

    if (jumpRamps && bypassed)
        if (const auto productLatency = currentLatencySamples(); productLatency >= 0)
            dryDelay.jumpTo (juce::jmin (productLatency, maxDryDelay));

    dryDelay.process (main, dryBuffer, numCh, numSamples);

    updateBypassTarget (bypassed);

    // During a compare the bypassed side keeps the product running, unheard, so the level match
    // measures on and the processed side returns matched and without a latency mute.
    if (wetGain.isSmoothing() || wetGain.getTargetValue() != 0.0f || isBypassCompareActive())
        processActive (main, sidechain, numCh, numSamples, bypassed);
    else
        processBypassed (main, numCh);

    applyDelta (main, numCh, numSamples);
    applyDeclick (main, numCh, numSamples);
    rememberBlockEnd (main, numCh, numSamples);
    expectedHostPosition = hostPosition >= 0 ? hostPosition + numSamples : -1;

    outputMeter.measureBlock (main);
    outputAnalyzer.push (main);
}
catch (...)
{
    buffer.clear();
}

//==============================================================================
bool CorvelProcessor::isBypassed() const noexcept
{
    return bypassParameter != nullptr && static_cast<const juce::AudioProcessorParameter*> (bypassParameter)->getValue() >= 0.5f;
}

int CorvelProcessor::dryDelayTarget() const noexcept
{
    return juce::jlimit (0, maxDryDelay, latencySamples);
}

void CorvelProcessor::resetDryDelay() noexcept
{
    dryDelay.clear();
    dryDelay.jumpTo (dryDelayTarget());
}

void CorvelProcessor::restartProcessing()
{
    resetDryDelay();
    resetDsp();
    firstBlock = true;
    wetMuteSamples = 0;
    latencyTracking = false;
    wetFadeRemaining = 0;
}

void CorvelProcessor::honourResetRequest (juce::uint32 now)
{
    if (! resetRequested.exchange (false))
        return;

    restartProcessing();
    jumpRamps = true;
    declickArmed = lastBlockTime != 0 && (juce::uint32) (now - lastBlockTime) < declickWindowMs;
}

juce::int64 CorvelProcessor::readHostPosition() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (position->getIsPlaying())
                if (const auto time = position->getTimeInSamples())
                    return *time;

    return -1;
}

void CorvelProcessor::detectTransportGap (juce::uint32 now, juce::int64 hostPosition, bool bypassed)
{
    // An offline render may take any wall time per block; that says nothing about the stream.
    if (isNonRealtime() || lastBlockTime == 0)
        return;

    const auto elapsedMs = (juce::uint32) (now - lastBlockTime);

    if (elapsedMs <= transportGapMs)
        return;

    const auto elapsedSamples = (double) elapsedMs * 0.001 * sampleRate;
    const auto continuous = hostPosition >= 0 && expectedHostPosition >= 0
                            && std::abs ((double) (hostPosition - expectedHostPosition) - elapsedSamples)
                                   <= gapPositionTolerance * elapsedSamples + gapPositionSlackSeconds * sampleRate;

    restartProcessing();
    jumpRamps = ! continuous;

    // The transport ran on while no blocks came: fade the restarted product in rather than
    // starting it at full level in the middle of the music.
    if (continuous && ! bypassed)
        wetGain.setCurrentAndTargetValue (0.0f);
}

void CorvelProcessor::copySidechainForMonoToStereo (juce::AudioBuffer<float>& sidechain, int numSamples)
{
    const auto channels = sidechain.getNumChannels();
    const auto neededChannels = juce::jmax (2, channels);

    if (sidechainCopy.getNumChannels() < neededChannels || sidechainCopy.getNumSamples() < numSamples)
        sidechainCopy.setSize (juce::jmax (neededChannels, sidechainCopy.getNumChannels()),
                               juce::jmax (numSamples, sidechainCopy.getNumSamples()), false, false, true);

    for (int channel = 0; channel < channels; ++channel)
    {
        if (sidechain.hasBeenCleared())
            sidechainCopy.clear (channel, 0, numSamples);
        else
            sidechainCopy.copyFrom (channel, 0, sidechain, channel, 0, numSamples);
    }

    sidechain.setDataToReferTo (sidechainCopy.getArrayOfWritePointers(), channels, numSamples);
}

void CorvelProcessor::growDryBuffers (int numSamples)
{
    // Only a host that exceeds the block size it announced gets here.
    if (numSamples > dryBuffer.getNumSamples())
        dryBuffer.setSize (dryBuffer.getNumChannels(), numSamples, false, false, true);

    if (numSamples > productDry.getNumSamples())
        productDry.setSize (productDry.getNumChannels(), numSamples, false, false, true);
}

void CorvelProcessor::updateBypassTarget (bool bypassed) noexcept
{
    const auto target = bypassed ? 0.0f : 1.0f;

    if (jumpRamps)
    {
        jumpRamps = false;
        wetGain.setCurrentAndTargetValue (target);
    }
    else
    {
        wetGain.setTargetValue (target);
    }
}

//==============================================================================
void CorvelProcessor::processActive (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain,
                                     int numCh, int numSamples, bool bypassed)
{
    // The product's output carries the current input only after its latency has passed; until
    // then its output is silence or stale, so the fade-in waits.
    const auto mutedForLatency = firstBlock && wetGain.isSmoothing();

    if (mutedForLatency)
    {
        wetMuteSamples = juce::jmax (0, latencySamples);
        latencyTracking = true;
        latencyTrackedSamples = 0;
        wetFadeRemaining = 0;
    }

    const auto latencyBefore = latencySamples;
    processDsp (main, sidechain);
    followLatencyChange (latencyBefore, mutedForLatency);

    const auto wasFirstBlock = firstBlock;
    firstBlock = false;

    if (wasFirstBlock)
    {
        samplesSinceFirstBlock = 0;
        productDryStart = wetMuteSamples;
        productDryShare = 1.0f; // the fade-in from the plain delayed input governs from here
    }

    const auto withProductDry = copyDrySignal (productDry, numCh, numSamples);

    if (withProductDry)
        crossfadeToProductDry (numCh, numSamples);

    samplesSinceFirstBlock = (int) juce::jmin ((juce::int64) samplesSinceFirstBlockCeiling,
                                               (juce::int64) samplesSinceFirstBlock + numSamples);

    // The match levels to the loudness of what bypass plays, the plainly delayed input. Where the
    // processed signal is not heard (the dry side of a compare) its gain may follow the measurement
    // at once, so the processed side returns matched.
    const auto processedUnheard = ! wetGain.isSmoothing() && wetGain.getCurrentValue() <= 0.0f && wetFadeRemaining <= 0;
    loudnessMatcher.process (dryBuffer, main, numCh, numSamples, levelMatchEnabled.load(), ! processedUnheard);

    mixWetAndDry (main, numCh, numSamples, bypassed, withProductDry);

    if (latencyTracking)
    {
        latencyTrackedSamples = juce::jmin (latencyTrackingSamples, latencyTrackedSamples + numSamples);

        if (latencyTrackedSamples >= latencyTrackingSamples && wetFadeRemaining <= 0)
            latencyTracking = false;
    }
}

void CorvelProcessor::followLatencyChange (int latencyBefore, bool mutedForLatency) noexcept
{
    const auto latencyAfter = latencySamples;

    if (latencyAfter == latencyBefore)
        return;

    if (mutedForLatency)
    {
        wetMuteSamples = juce::jmax (0, latencyAfter);
        return;
    }

    if (! latencyTracking || latencyAfter <= latencyTrackedSamples)
        return;

    // The product's output is now short of valid samples by this much: what it emits next is
    // older than the dry signal it should line up with.
    const auto extra = latencyAfter - latencyTrackedSamples;

    if (wetFadeRemaining > 0)
    {
        muteAfterFade = juce::jmax (muteAfterFade, extra - wetFadeRemaining);
    }
    else if (wetGain.getCurrentValue() <= 0.0f)
    {
        wetMuteSamples = juce::jmax (wetMuteSamples, extra);
    }
    else
    {
        const auto quarter = juce::jmax (1, latencyFadeSamples / 4);
        const auto fadeLength = juce::jlimit (juce::jmin (quarter, 32), quarter, extra);
        wetFadeRemaining = wetFadeLength = fadeLength;
        wetFadeStartGain = wetGain.getCurrentValue();
        muteAfterFade = juce::jmax (0, extra - fadeLength);
    }
}

// Writes the crossfade into `productDry`: `dryBuffer` keeps the plain delayed input, which the
// level match measures and the mix hands back to while bypass comes on.
void CorvelProcessor::crossfadeToProductDry (int numCh, int numSamples) noexcept
{
    const auto channels = juce::jmin (numCh, productDry.getNumChannels());
    const auto start = (juce::int64) samplesSinceFirstBlock - productDryStart;

    if (start >= productDryFadeSamples)
        return; // faded in: the product's dry alone, exactly

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* dry = dryBuffer.getReadPointer (channel);
        auto* own = productDry.getWritePointer (channel);

        for (int i = 0; i < numSamples && start + i < productDryFadeSamples; ++i)
        {
            const auto k = start + i;
            own[i] = k > 0 ? dry[i] + ((float) k / (float) productDryFadeSamples) * (own[i] - dry[i]) : dry[i];
        }
    }
}

void CorvelProcessor::mixWetAndDry (juce::AudioBuffer<float>& main, int numCh, int numSamples, bool bypassed,
                                    bool withProductDry) noexcept
{
    const auto channels = juce::jmin (numCh, productDry.getNumChannels());

    if (! wetGain.isSmoothing() && wetFadeRemaining <= 0 && wetGain.getCurrentValue() >= 1.0f
        && productDryShare >= 1.0f)
    {
        // The processed signal is fully in and stays unchanged; delta takes the product's dry.
        if (withProductDry)
            for (int channel = 0; channel < channels; ++channel)
                dryBuffer.copyFrom (channel, 0, productDry, channel, 0, numSamples);

        return;
    }

    constexpr auto shareStep = 1.0f / (float) productDryFadeSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        float g = 0.0f;

        if (wetFadeRemaining > 0)
        {
            const auto remaining = --wetFadeRemaining;
            const auto k = wetFadeLength - remaining;
            g = wetFadeStartGain * 0.5f
                * (1.0f + (float) std::cos (juce::MathConstants<double>::pi * k / wetFadeLength));

            if (remaining == 0)
            {
                wetMuteSamples = muteAfterFade;
                wetGain.setCurrentAndTargetValue (0.0f);
                wetGain.setTargetValue (bypassed ? 0.0f : 1.0f);
            }
        }
        else if (wetMuteSamples > 0)
        {
            --wetMuteSamples;
        }
        else
        {
            g = wetGain.getNextValue();
        }

        if (withProductDry)
        {
            // The dry that the processed signal fades into must be, once it is alone, the plain
            // delayed input that the bypassed blocks play: the product's dry lacks what its
            // filters took, and a step of that would be left where the bypassed path takes over.
            productDryShare = bypassed ? juce::jmin (productDryShare, g)
                                       : juce::jmin (1.0f, productDryShare + shareStep);

            for (int channel = 0; channel < channels; ++channel)
            {
                auto* dry = dryBuffer.getWritePointer (channel);
                const auto own = productDry.getSample (channel, i);
                dry[i] = productDryShare >= 1.0f ? own : dry[i] + productDryShare * (own - dry[i]);
            }
        }

        for (int channel = 0; channel < numCh; ++channel)
        {
            auto* out = main.getWritePointer (channel);
            out[i] = (1.0f - g) * dryBuffer.getSample (channel, i) + g * out[i];
        }
    }
}

void CorvelProcessor::processBypassed (juce::AudioBuffer<float>& main, int numCh)
{
    if (const auto productLatency = currentLatencySamples(); productLatency >= 0)
    {
        const auto target = juce::jmin (productLatency, maxDryDelay);
        const auto current = dryDelay.getPendingDelay() >= 0 ? dryDelay.getPendingDelay() : dryDelay.getDelay();

        if (target != current)
            dryDelay.setDelay (target, latencyFadeSamples);
    }

    for (int channel = 0; channel < numCh; ++channel)
        main.copyFrom (channel, 0, dryBuffer, channel, 0, main.getNumSamples());

    processWhileBypassed (main);

    firstBlock = true;
    latencyTracking = false;
    wetFadeRemaining = 0;
}

void CorvelProcessor::applyDelta (juce::AudioBuffer<float>& main, int numCh, int numSamples) noexcept
{
    deltaGain.setTargetValue (deltaEnabled.load() ? 1.0f : 0.0f);

    if (! deltaGain.isSmoothing())
    {
        if (const auto amount = deltaGain.getTargetValue(); amount > 0.0f)
            for (int channel = 0; channel < numCh; ++channel)
                juce::FloatVectorOperations::addWithMultiply (main.getWritePointer (channel),
                                                              dryBuffer.getReadPointer (channel), -amount, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto amount = deltaGain.getNextValue();

        for (int channel = 0; channel < numCh; ++channel)
            main.getWritePointer (channel)[i] -= amount * dryBuffer.getSample (channel, i);
    }
}

void CorvelProcessor::applyDeclick (juce::AudioBuffer<float>& main, int numCh, int numSamples) noexcept
{
    const auto channels = juce::jmin (numCh, 2);

    if (declickArmed && numSamples > 0)
    {
        for (int channel = 0; channel < channels; ++channel)
            declickStep[channel] = lastOutput[channel] - main.getSample (channel, 0);

        declickPosition = 0;
        declickArmed = false;
    }

    if (declickPosition >= declickLength)
        return;

    const auto end = juce::jmin (declickPosition + numSamples, declickLength);

    for (int i = declickPosition; i < end; ++i)
    {
        const auto shape = 0.5f * (1.0f + (float) std::cos (juce::MathConstants<double>::pi * i / declickLength));

        for (int channel = 0; channel < channels; ++channel)
            main.getWritePointer (channel)[i - declickPosition] += declickStep[channel] * shape;
    }

    declickPosition = end;
}

void CorvelProcessor::rememberBlockEnd (const juce::AudioBuffer<float>& main, int numCh, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    for (int channel = 0; channel < juce::jmin (numCh, 2); ++channel)
        lastOutput[channel] = main.getSample (channel, numSamples - 1);

    // 0 means "no block yet", so a counter that happens to read 0 is stored as 1.
    const auto now = clock::millisecondCounter();
    lastBlockTime = now != 0 ? now : 1;
}

//==============================================================================
void CorvelProcessor::setLatency (int samples)
{
    if (samples != latencySamples)
    {
        latencySamples = samples;
        const auto target = juce::jlimit (0, maxDryDelay, samples);

        // A jump of the delay is a click in whatever part of the dry signal can be heard.
        const auto dryAudible = wetGain.isSmoothing() || wetGain.getTargetValue() < 1.0f
                                || wetMuteSamples > 0 || wetFadeRemaining > 0
                                || deltaGain.isSmoothing() || deltaGain.getTargetValue() > 0.0f
                                || deltaEnabled.load()
                                || (latencyTracking && samples > latencyTrackedSamples);

        if (! preparing.load() && dryAudible)
            dryDelay.setDelay (target, latencyFadeSamples);
        else
            dryDelay.jumpTo (target);
    }

    if (samples == getLatencySamples())
        return;

    // Outside preparation a product that answers its latency itself keeps that answer with the
    // host; the parameter listener reports it when a parameter changes.
    if (! preparing.load())
        if (const auto ownAnswer = currentLatencySamples(); ownAnswer >= 0 && ownAnswer != samples)
            return;

    setLatencySamples (samples);
}
} // namespace corvel
