/*
 * Runs the test product in a host process on generated stereo noise and checks the rendered output
 * sample by sample against the input delayed by the product's latency. The fixture's run writes
 * the input to a WAV file, calls runHost with the file paths and the test's options, and reads the
 * output back. expectDelayedCopy then compares both channels from a given start onward.
 */
#include "support/HostRunner.h"
#include "support/TemporaryHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using corvel::test::runHost;

constexpr int latency = 64;   // the test product's default delay

struct HostAudioPath : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "host-audio-path" };

    juce::File file (const juce::String& name) const { return home.get().getChildFile (name); }

    static juce::AudioBuffer<float> noise (int length, juce::int64 seed)
    {
        juce::AudioBuffer<float> buffer (2, length);
        // Seeding makes the noise repeatable; nextFloat lies in [0, 1), so samples fall in [-0.5,
        // 0.5).
        juce::Random random (seed);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        return buffer;
    }

    static void writeWav (const juce::File& target, const juce::AudioBuffer<float>& buffer, double rate)
    {
        target.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (target.createOutputStream().release());
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer now owns the stream; had createWriterFor failed, the early return of
        // ASSERT_NE would leave the unique_ptr to free it instead.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    static juce::AudioBuffer<float> readWav (const juce::File& source)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (source.createInputStream().release(), true));
        // A missing or unreadable output gives an empty buffer, which the sample-count assertion
        // in expectDelayedCopy then reports.
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    /** Runs the test product on `input` with the extra options and returns its output. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, double rate, const juce::StringArray& options)
    {
        const auto in = file ("in.wav"), out = file ("out.wav");
        writeWav (in, input, rate);
        out.deleteFile();

        juce::StringArray args { CORVEL_TEST_PRODUCT_BUNDLE, "--rate", juce::String (rate), "--input",
                                 in.getFullPathName(), "--output", out.getFullPathName() };
        args.addArray (options);
        const auto result = runHost (args);
        // EXPECT rather than ASSERT, so the output is still read and the failure message carries
        // the host's output.
        EXPECT_TRUE (result.succeeded()) << result.output;
        return readWav (out);
    }
};

// Checks that each channel at sample i equals the input at i - latency, from max(from, latency) up
// to to, or to the end when to is negative. With latency 64 and from 0, output[64] is compared
// with input[0]. The earlier samples are skipped since no input precedes them.
void expectDelayedCopy (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                        int from, const juce::String& label, int to = -1)
{
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples()) << label;
    ASSERT_EQ (output.getNumChannels(), 2) << label;

    for (int c = 0; c < 2; ++c)
        for (int i = juce::jmax (from, latency); i < (to < 0 ? input.getNumSamples() : to); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - latency)) << label << " channel " << c << " sample " << i;
}

TEST_F (HostAudioPath, RandomBlocksAtEveryRateGiveTheInputDelayedByTheLatency)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // A quarter second at each rate, e.g. 11025 samples at 44100 Hz, seeded with the rate.
        const auto input = noise ((int) (rate * 0.25), (juce::int64) rate);

        for (const auto bypassed : { false, true })
        {
            juce::StringArray options { "--blocks", "random:1:1024:" + juce::String ((int) rate) };
            if (bypassed)
                options.add ("--bypass");

            const auto label = juce::String (rate) + (bypassed ? " Hz, host bypass" : " Hz, processed");
            expectDelayedCopy (run (input, rate, options), input, 0, label);
        }
    }
}

TEST_F (HostAudioPath, BypassThroughTheHostsParameterMidStreamEndsInTheDelayedInput)
{
    constexpr int bypassAt = 4800;
    constexpr int ramp = 1440;   // 30 ms at 48 kHz
    const auto input = noise (24000, 3);
    // Bypass switches at sample 4800, the boundary after ten 480-sample blocks. The ramp window
    // then runs from 4800 to 6239, and exact checks start at 6240.
    const auto output = run (input, 48000.0, { "--blocks", "480", "--automate", "bypass@4800=1" });

    // The product is a pure delay, so the crossfade between two aligned copies of one signal
    // stays on that signal up to rounding; afterwards the dry path is the exact delayed input.
    for (int c = 0; c < 2; ++c)
        for (int i = bypassAt; i < bypassAt + ramp; ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i - latency), 1e-6f) << c << ", " << i;

    expectDelayedCopy (output, input, bypassAt + ramp, "bypass mid-stream");
}

TEST_F (HostAudioPath, AResetMidStreamRestartsTheProductAndRealignsTheDryPath)
{
    // A VST3 host's reset deactivates and reactivates the plug-in, which prepares it again: the
    // product restarts silent for its latency, at full level, and then lines up again.
    constexpr int resetAt = 47 * 512;
    const auto input = noise (48000, 5);
    // The reset falls at 47 × 512 = 24064, a block boundary. Samples 64 to 24063 must be the
    // delayed copy and 24064 to 24127 silence. From 24128 on, each sample must again be the input
    // at i - 64.
    const auto output = run (input, 48000.0, { "--blocks", "512", "--reset-at", juce::String (resetAt) });

    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    expectDelayedCopy (output, input, 0, "before the reset", resetAt);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = resetAt; i < resetAt + latency; ++i)
            ASSERT_EQ (output.getSample (c, i), 0.0f) << c << ", " << i;

        for (int i = resetAt + latency; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - latency)) << c << ", " << i;
    }
}

} // namespace
