#include "framework/audio/DryDelayLine.h"

#include <cmath>

namespace corvel
{
void DryDelayLine::prepare (int numChannels)
{
    size = preparedSize;
    ring.setSize (juce::jmax (1, numChannels), size, false, false, true);
    // A freshly sized ring holds garbage but may still carry the clear flag of an older one.
    ring.setNotClear();
    clear();
}

void DryDelayLine::clear() noexcept
{
    ring.clear();   // the buffer skips the zeroing when it is flagged clear already
    writePosition = 0;
    fadeRemaining = 0;
    fadeLength = 0;
    pendingDelay = -1;
}

void DryDelayLine::setDelay (int samples, int fadeSamples) noexcept
{
    const auto target = clampToRing (samples);

    if (fadeRemaining > 0)
    {
        pendingDelay = target == delay ? -1 : target;
        return;
    }

    if (target == delay)
        return;

    if (fadeSamples > 0)
    {
        previousDelay = delay;
        fadeRemaining = fadeLength = fadeSamples;
    }

    delay = target;
}

void DryDelayLine::jumpTo (int samples) noexcept
{
    delay = clampToRing (samples);
    fadeRemaining = 0;
    fadeLength = 0;
    pendingDelay = -1;
}

void DryDelayLine::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                            int numChannels, int numSamples) noexcept
{
    if (! isPrepared() || numSamples <= 0)
        return;

    const auto channels = juce::jmin (numChannels, ring.getNumChannels(),
                                      input.getNumChannels(), output.getNumChannels());

    if (channels <= 0)
        return;

    int sample = 0;

    // Only a crossfade changes the read positions within a block; once it and any request that
    // waited for it have run out, the rest of the block reads at one fixed delay.
    for (; sample < numSamples && fadeRemaining > 0; ++sample)
        processCrossfadingSample (input, output, channels, sample);

    if (sample < numSamples)
        processSteady (input, output, channels, sample, numSamples - sample);
}

void DryDelayLine::processCrossfadingSample (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                             int numChannels, int sample) noexcept
{
    const auto mask = size - 1;
    const auto t = 1.0 - (double) fadeRemaining / (double) fadeLength;
    const auto w = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* store = ring.getWritePointer (channel);
        store[writePosition] = input.getReadPointer (channel)[sample];

        const auto y = store[(writePosition - delay) & mask];
        const auto y0 = store[(writePosition - previousDelay) & mask];
        output.getWritePointer (channel)[sample] = y0 + w * (y - y0);
    }

    writePosition = (writePosition + 1) & mask;

    if (--fadeRemaining == 0 && pendingDelay >= 0)
    {
        previousDelay = delay;
        delay = pendingDelay;
        pendingDelay = -1;
        fadeRemaining = fadeLength;
    }
}

void DryDelayLine::processSteady (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                  int numChannels, int startSample, int numSamples) noexcept
{
    const auto mask = size - 1;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* store = ring.getWritePointer (channel);
        const auto* in = input.getReadPointer (channel, startSample);
        auto* out = output.getWritePointer (channel, startSample);
        auto position = writePosition;

        // The sample is stored before it is read, so a delay of 0 passes the input straight on.
        for (int i = 0; i < numSamples; ++i)
        {
            store[position] = in[i];
            out[i] = store[(position - delay) & mask];
            position = (position + 1) & mask;
        }
    }

    writePosition = (writePosition + numSamples) & mask;
}
} // namespace corvel
