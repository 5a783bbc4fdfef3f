/*
 * Loads a WAV file whole into a float buffer along with its sample rate, and writes a float buffer
 * out as a 32-bit float WAV. Each function reports failure by returning false with a message in
 * error that names the file.
 */
#include "WavIo.h"

namespace corvel::host
{
bool readWav (const juce::File& file, WavData& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "input file not found: " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // The reader takes the released input stream, and the true flag lets it delete that stream
    // itself.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        error = "not a readable WAV file: " + file.getFullPathName();
        return false;
    }

    // AudioBuffer sizes are int, so a longer file is refused rather than cut short by the cast
    // below.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = "WAV file too long: " + file.getFullPathName();
        return false;
    }

    const auto length = (int) reader->lengthInSamples;
    result.samples.setSize ((int) reader->numChannels, length);
    result.sampleRate = reader->sampleRate;

    if (! reader->read (&result.samples, 0, length, 0, true, true))
    {
        error = "could not read WAV file: " + file.getFullPathName();
        return false;
    }

    return true;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                    juce::String& error)
{
    // The old file is deleted first so that the output stream starts from an empty file.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write output file: " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }

    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
    {
        error = "could not write output file: " + file.getFullPathName();
        return false;
    }

    // The writer and its stream are destroyed on return, which completes the file.
    return true;
}
}
