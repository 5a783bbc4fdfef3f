#include "framework/audio/LoudnessMatcher.h"

#include <cmath>

namespace corvel
{
namespace
{
    constexpr double measurementBlockSeconds = 0.1;
    constexpr double gainTimeConstantSeconds = 1.5;
    constexpr double unityTolerance = 1.0e-5;

    /** A sample as the measurement takes it: NaN and infinity count as silence, so one bad sample
        from the product can never enter the filter states and from there every later gain. */
    double measurable (float x) noexcept
    {
        return std::isfinite (x) ? (double) x : 0.0;
    }
} // namespace

void LoudnessMatcher::prepare (double sampleRate) noexcept
{
    referenceFilter.prepare (sampleRate);
    processedFilter.prepare (sampleRate);
    blockSize = juce::jmax (1, (int) std::round (sampleRate * measurementBlockSeconds));
    currentGain = targetGain = 1.0;
    smoothing = 1.0 - std::exp (-1.0 / (gainTimeConstantSeconds * sampleRate));
    reset();
    gainDb.exchange (0.0f);
}

void LoudnessMatcher::reset() noexcept
{
    referenceFilter.reset();
    processedFilter.reset();
    blockCount = 0;
    referenceEnergy = processedEnergy = 0.0;

    for (int i = 0; i < historyLength; ++i)
        referenceHistory[i] = processedHistory[i] = 0.0;

    historyPosition = 0;
    historyFilled = 0;
}

void LoudnessMatcher::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed,
                               int numChannels, int numSamples, bool enabled, bool processedHeard) noexcept
{
    const auto channels = juce::jmin (numChannels, KWeightingFilter::maxChannels,
                                      dry.getNumChannels(), processed.getNumChannels());

    if (enabled && ! active)
    {
        reset();
        active = true;
    }
    else if (! enabled)
    {
        active = false;
        targetGain = 1.0;

        if (std::abs (currentGain - 1.0) <= unityTolerance)
        {
            currentGain = 1.0;
            gainDb.exchange (0.0f);
            return;
        }
    }

    numSamples = juce::jmin (numSamples, dry.getNumSamples(), processed.getNumSamples());

    const float* drySamples[KWeightingFilter::maxChannels] {};
    float* processedSamples[KWeightingFilter::maxChannels] {};

    for (int channel = 0; channel < channels; ++channel)
    {
        drySamples[channel] = dry.getReadPointer (channel);
        processedSamples[channel] = processed.getWritePointer (channel);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (active)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                const auto reference = referenceFilter.processSample (channel, measurable (drySamples[channel][i]));
                const auto weighted = processedFilter.processSample (channel, measurable (processedSamples[channel][i]));
                referenceEnergy += reference * reference;
                processedEnergy += weighted * weighted;
            }

            if (++blockCount >= blockSize)
                finishBlock();
        }

        if (processedHeard)
            currentGain += (targetGain - currentGain) * smoothing;
        else
            currentGain = targetGain;
        const auto gain = (float) currentGain;

        for (int channel = 0; channel < channels; ++channel)
            processedSamples[channel][i] *= gain;
    }

    // Finite inputs keep the filters finite; this only catches what no input check can (a state
    // driven out of range), so the measurement starts afresh instead of holding a poisoned state.
    if (active && ! (referenceFilter.hasFiniteState() && processedFilter.hasFiniteState()
                     && std::isfinite (referenceEnergy) && std::isfinite (processedEnergy)))
        reset();

    gainDb.exchange ((float) (20.0 * std::log10 (currentGain)));
}

void LoudnessMatcher::finishBlock() noexcept
{
    referenceHistory[historyPosition] = referenceEnergy;
    processedHistory[historyPosition] = processedEnergy;
    referenceEnergy = processedEnergy = 0.0;
    blockCount = 0;
    historyPosition = (historyPosition + 1) % historyLength;
    historyFilled = juce::jmin (historyFilled + 1, historyLength);

    if (historyFilled < blocksBeforeMatching)
        return;

    double referenceSum = 0.0, processedSum = 0.0;

    for (int i = 0; i < historyFilled; ++i)
    {
        referenceSum += referenceHistory[i];
        processedSum += processedHistory[i];
    }

    const auto count = (double) historyFilled * (double) blockSize;

    // Below the absolute gate one of the two signals is effectively silent: its ratio says nothing
    // about loudness, so the gain stays where it is instead of running into the limit.
    if (referenceSum / count < gateMeanSquare || processedSum / count < gateMeanSquare)
        return;

    const auto ratioDb = (float) (10.0 * std::log10 (referenceSum / processedSum));

    // A comparison with NaN is false, so the gate and the limit would both let one through.
    if (! std::isfinite (ratioDb))
        return;

    const auto gainDecibels = juce::jlimit (-gainLimitDb, gainLimitDb, ratioDb);
    targetGain = std::pow (10.0, (double) gainDecibels / 20.0);
}
} // namespace corvel
