// The plug-in as a host sees it: the built bundle, loaded by the test host through VST3.

#include "plugin/ZephraParameters.h"
#include "support/HostRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using corvel::test::runHost;

juce::String bundle() { return KESTRIN_BUNDLE; }

juce::var property (const juce::var& object, const char* path)
{
    auto result = object;
    for (auto& key : juce::StringArray::fromTokens (path, ".", ""))
        result = result.getProperty (juce::Identifier (key), {});
    return result;
}

TEST (PluginIdentity, HostSeesTheProductAndItsSixteenParameters)
{
    const auto run = runHost ({ bundle(), "--info", "--points", "0,0.5,1" });
    ASSERT_TRUE (run.succeeded()) << run.output;

    EXPECT_EQ (property (run.json, "plugin.name").toString(), "Kestrin Filter");
    EXPECT_EQ (property (run.json, "plugin.vendor").toString(), "Tamsel Engineering");
    EXPECT_EQ (property (run.json, "plugin.version").toString(), JucePlugin_VersionString);
    EXPECT_EQ (property (run.json, "plugin.category").toString(), "Fx|Fx|Filter");
    EXPECT_TRUE (property (run.json, "plugin.file").toString().contains ("Kestrin Filter.vst3")) << run.output;
    EXPECT_NEAR ((double) property (run.json, "latency.tailSeconds"), 0.010104, 1.0e-5);

    struct Row { const char* id; const char* name; const char* defaultText; const char* texts[3]; };
    const Row rows[] {
        { "type", "Type", "LP 12", { "LP 24", "HP 12", "Comb" } },
        { "cutoff", "Cutoff", "20.0 kHz", { "20.0 Hz", "632 Hz", "20.0 kHz" } },
        { "resonance", "Resonance", "0%", { "0%", "50%", "100%" } },
        { "drive", "Drive", "0.0 dB", { "0.0 dB", "12.0 dB", "24.0 dB" } },
        { "lfoRate", "LFO Rate", "0.50 Hz", { "0.01 Hz", "0.45 Hz", "20.0 Hz" } },
        { "lfoSync", "LFO Sync", "Off", { "Off", "On", "On" } },
        { "lfoNote", "LFO Note", "1/2", { "1/64", "1/4T", "2/1" } },
        { "lfoShape", "LFO Shape", "Sine", { "Sine", "Saw Up", "Random" } },
        { "lfoDepth", "LFO Depth", "0%", { "-100%", "0%", "100%" } },
        { "stereoPhase", "LFO Spread", "0%", { "0%", "50%", "100%" } },
        { "envAmount", "Env Amount", "0%", { "-100%", "0%", "100%" } },
        { "envAttack", "Env Attack", "5.00 ms", { "0.10 ms", "4.47 ms", "200 ms" } },
        { "envRelease", "Env Release", "150 ms", { "5.00 ms", "100 ms", "2.00 s" } },
        { "mix", "Mix", "100%", { "0%", "50%", "100%" } },
        { "output", "Output", "0.0 dB", { "-24.0 dB", "0.0 dB", "+24.0 dB" } },
        { "bypass", "Bypass", "Off", { "Off", "On", "On" } },
    };

    const auto* parameters = property (run.json, "parameters").getArray();
    ASSERT_NE (parameters, nullptr);
    ASSERT_EQ (parameters->size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        const auto& p = parameters->getReference (i);
        const auto& row = rows[i];
        EXPECT_EQ (p.getProperty ("name", {}).toString(), row.name) << row.id;
        EXPECT_EQ (p.getProperty ("defaultText", {}).toString(), row.defaultText) << row.id;

        const auto* texts = p.getProperty ("texts", {}).getArray();
        ASSERT_NE (texts, nullptr) << row.id;
        ASSERT_EQ (texts->size(), 3) << row.id;
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (texts->getReference (t).getProperty ("text", {}).toString(), row.texts[t]) << row.id << " " << t;
    }

    EXPECT_TRUE ((bool) parameters->getReference (15).getProperty ("isBypass", false));
}

TEST (PluginIdentity, NoteChoicesAreTheNineteenNamesInOrder)
{
    juce::StringArray points;
    for (int i = 0; i < 19; ++i)
        points.add (juce::String (i / 18.0, 6));

    const auto run = runHost ({ bundle(), "--info", "--points", points.joinIntoString (",") });
    ASSERT_TRUE (run.succeeded()) << run.output;

    const auto note = property (run.json, "parameters")[6];
    ASSERT_EQ (note.getProperty ("name", {}).toString(), "LFO Note");
    const auto* texts = note.getProperty ("texts", {}).getArray();
    ASSERT_NE (texts, nullptr);
    ASSERT_EQ (texts->size(), 19);

    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (texts->getReference (i).getProperty ("text", {}).toString(), zephra::noteValues[(size_t) i].name);
}

//==============================================================================
TEST (PluginLatency, OneWholeSampleLatencyAtEveryRate)
{
    std::vector<int> latencies;

    for (const auto* rate : { "44100", "48000", "96000", "192000" })
    {
        const auto run = runHost ({ bundle(), "--info", "--rate", rate });
        ASSERT_TRUE (run.succeeded()) << run.output;
        latencies.push_back ((int) property (run.json, "latency.samples"));
    }

    EXPECT_EQ (latencies.front(), 6) << "the 4x half-band IIR round trip, rounded to whole samples";
    for (auto latency : latencies)
        EXPECT_EQ (latency, latencies.front());
}

struct WavFiles
{
    juce::TemporaryFile input { ".wav" }, output { ".wav" };
};

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) buffer.getNumChannels(), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> buffer;

    if (reader != nullptr)
    {
        buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    return buffer;
}

// A dry mix and the host bypass both give the input delayed by exactly the reported latency,
// whatever the filter is doing and however the host cuts its blocks.
TEST (PluginLatency, DryMixAndBypassAreTheInputDelayedBitExactly)
{
    constexpr double rate = 48000.0;
    juce::Random random (5);
    juce::AudioBuffer<float> input (2, 12000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    WavFiles files;
    ASSERT_TRUE (writeWav (files.input.getFile(), input, rate));

    struct Case { const char* name; juce::StringArray settings; };
    const Case cases[] {
        { "mix 0", { "--set-text", "Mix=0%" } },
        { "bypass", { "--bypass" } },
    };

    for (auto& c : cases)
    {
        for (const auto* blocks : { "1", "17", "512", "4096" })
        {
            juce::StringArray args { bundle(), "--rate", "48000", "--blocks", blocks,
                                     "--input", files.input.getFile().getFullPathName(),
                                     "--output", files.output.getFile().getFullPathName(),
                                     "--set-text", "Type=LP 24", "--set-text", "Cutoff=300 Hz",
                                     "--set-text", "Resonance=90%", "--set-text", "LFO Depth=100%" };
            args.addArray (c.settings);
            const auto run = runHost (args);
            ASSERT_TRUE (run.succeeded()) << c.name << " " << blocks << ": " << run.output;

            const auto latency = (int) property (run.json, "process.latencySamples");
            const auto output = readWav (files.output.getFile());
            ASSERT_EQ (output.getNumSamples(), input.getNumSamples()) << c.name;
            ASSERT_GT (latency, 0);

            int mismatches = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    mismatches += output.getSample (ch, i) != (i < latency ? 0.0f : input.getSample (ch, i - latency)) ? 1 : 0;

            EXPECT_EQ (mismatches, 0) << c.name << ", blocks of " << blocks;
        }
    }
}
} // namespace
