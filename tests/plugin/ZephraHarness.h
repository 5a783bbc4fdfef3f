#pragma once

// Runs the real processor in-process, as a host would call it, for the engine's measurements.

#include "plugin/ZephraParameters.h"
#include "plugin/ZephraProcessor.h"
#include "support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zephra::test
{
constexpr double pi = 3.141592653589793;

/** A transport that moves on by each processed block, like a DAW's while playing. */
struct TestPlayHead final : juce::AudioPlayHead
{
    double bpm = 120.0, ppqStart = 0.0, sampleRate = 48000.0;
    bool playing = true;
    juce::int64 position = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppqStart + (double) position / sampleRate * bpm / 60.0);
        info.setTimeInSamples (position);
        return info;
    }
};

struct Engine
{
    explicit Engine (double rate = 48000.0, int blockSize = 512, int channels = 2)
        : sampleRate (rate), maxBlock (blockSize)
    {
        processor = std::make_unique<ZephraProcessor>();
        const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        processor->setBusesLayout (buses);
        playHead.sampleRate = rate;
        processor->setPlayHead (&playHead);
    }

    void prepare() { processor->prepareToPlay (sampleRate, maxBlock); }

    /** Sets a parameter in its own units (Hz, %, dB, ms, choice index, 0/1). */
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (const juce::String& id) const
    {
        auto* parameter = processor->parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    void resetToDefaults()
    {
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    /** Loads a factory preset through the framework's preset manager, as the browser does. */
    bool loadPreset (const juce::String& name)
    {
        auto& presets = processor->presetManager;

        for (int i = 0; i < presets.getNumEntries(); ++i)
        {
            if (presets.getEntries()[(size_t) i].isFactory && presets.getEntries()[(size_t) i].name == name)
            {
                presets.loadPreset (i);
                return true;
            }
        }

        return false;
    }

    /** Processes `buffer` in place in blocks of `blockSize` (at most the prepared size unless the
        test means otherwise); the play head moves on by each block. */
    void process (juce::AudioBuffer<float>& buffer, int blockSize = 0)
    {
        blockSize = blockSize > 0 ? blockSize : maxBlock;
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor->processBlock (block, midi);
            playHead.position += n;
        }
    }

    corvel::test::ScopedTemporaryHome home;   // the preset manager looks into Documents
    juce::ScopedJuceInitialiser_GUI juceGui;
    double sampleRate;
    int maxBlock;
    TestPlayHead playHead;
    std::unique_ptr<ZephraProcessor> processor;
};

inline juce::AudioBuffer<float> sine (double freqHz, double sampleRate, int length, float amplitude, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int i = 0; i < length; ++i)
    {
        const auto value = amplitude * (float) std::sin (2.0 * pi * freqHz * i / sampleRate);
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, value);
    }

    return buffer;
}

inline juce::AudioBuffer<float> noise (int length, int channels, juce::int64 seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

/** The amplitude of the `freqHz` component of one channel over [start, start + length), by
    correlation (length should hold a whole number of periods). */
inline double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, double freqHz, double sampleRate,
                           int start, int length)
{
    double s = 0.0, c = 0.0;

    for (int i = start; i < start + length; ++i)
    {
        const auto w = 2.0 * pi * freqHz * i / sampleRate;
        s += buffer.getSample (channel, i) * std::sin (w);
        c += buffer.getSample (channel, i) * std::cos (w);
    }

    return 2.0 * std::sqrt (s * s + c * c) / length;
}

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }
} // namespace zephra::test
