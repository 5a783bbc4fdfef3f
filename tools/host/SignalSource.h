#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvel::host
{
/** Test signals the host can feed instead of a WAV file, parsed from specs such as
    "sine:440:-6", "noise:-12:3", "impulse:1:100", "silence" or "dc:0.25". */
struct SignalSpec
{
    enum class Kind { sine, noise, impulse, silence, dc };

    Kind kind = Kind::silence;
    double frequency = 1000.0;
    double levelDb = -6.0;
    double amplitude = 1.0;
    juce::int64 position = 0;
    juce::int64 seed = 1;

    /** Returns false and fills error when the spec cannot be read. */
    static bool parse (const juce::String& text, SignalSpec& result, juce::String& error);

    /** Renders the whole signal; every channel gets the same samples. */
    juce::AudioBuffer<float> render (int numChannels, int numSamples, double sampleRate) const;
};
}
