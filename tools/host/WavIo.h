#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvel::host
{
struct WavData
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a whole WAV file; returns false and fills error on failure. */
bool readWav (const juce::File& file, WavData& result, juce::String& error);

/** Writes 32-bit float WAV, so the file holds exactly what the plug-in produced. */
bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                    juce::String& error);
}
