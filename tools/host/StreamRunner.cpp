/*
 * Feeds a WAV file or a generated test signal through the plug-in in blocks on a thread of its
 * own. Parameter automation and resets land on exact sample positions. The run reports block
 * statistics, latency, tail and, when asked, per-channel levels. readSource and loadSignal supply
 * the input. runStream prepares the plug-in, then processes on the audio thread while the calling
 * thread keeps dispatching messages, and finally releases the plug-in and builds the report.
 */
#include "StreamRunner.h"

#include "BlockSizes.h"
#include "HostError.h"
#include "HostPlayHead.h"
#include "SignalSource.h"
#include "WavIo.h"

#include <atomic>
#include <thread>

namespace corvel::host
{
namespace
{
juce::var makeObject() { return juce::var (new juce::DynamicObject()); }

// Keys are resolved to parameters before processing starts, so an unknown key throws before the
// plug-in is prepared.
struct ResolvedAutomation
{
    juce::AudioProcessorParameter* parameter;
    juce::int64 sample;
    float value;
};

// A named WAV file takes precedence and brings its own channel count. A generated signal uses
// options.channels when it is positive, otherwise the main input count. Its length is seconds
// times rate, rounded: 1.5 s at 44100 Hz gives 66150 samples.
juce::AudioBuffer<float> readSource (const HostOptions& options, int inputChannels, double sampleRate)
{
    juce::String error;

    if (options.inputWav != juce::File())
    {
        WavData wav;

        if (! readWav (options.inputWav, wav, error))
            throw HostError (error);

        return std::move (wav.samples);
    }

    SignalSpec spec;

    if (! SignalSpec::parse (options.signal, spec, error))
        throw HostError (error);

    const auto channels = options.channels > 0 ? options.channels : inputChannels;
    return spec.render (channels, (int) std::llround (options.seconds * sampleRate), sampleRate);
}

// Peak and RMS are taken over finite samples only, and non-finite samples are counted apart. For
// example, {0.5, -1, NaN} gives peak 1, RMS sqrt(1.25 / 2), about 0.79, and nonFinite 1. A channel
// with no finite samples reports RMS 0.
juce::var measure (const juce::AudioBuffer<float>& output)
{
    juce::Array<juce::var> channels;

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const auto* samples = output.getReadPointer (ch);
        double peak = 0.0, sumOfSquares = 0.0;
        juce::int64 nonFinite = 0, finite = 0;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                ++nonFinite;
                continue;
            }

            ++finite;
            peak = std::max (peak, (double) std::abs (samples[i]));
            sumOfSquares += (double) samples[i] * samples[i];
        }

        auto entry = makeObject();
        entry.getDynamicObject()->setProperty ("peak", peak);
        entry.getDynamicObject()->setProperty ("rms", finite > 0 ? std::sqrt (sumOfSquares / (double) finite) : 0.0);
        entry.getDynamicObject()->setProperty ("nonFinite", nonFinite);
        channels.add (entry);
    }

    return channels;
}
}

// A plug-in without main input channels accepts a source of any width; the source then only sets
// the length of the run.
juce::AudioBuffer<float> loadSignal (const HostOptions& options, int inputChannels, double sampleRate)
{
    auto input = readSource (options, inputChannels, sampleRate);

    // A mono source feeds every input channel; otherwise the channel counts must agree, so a
    // test never runs on a silently dropped or invented channel.
    if (inputChannels > 0 && input.getNumChannels() != 1 && input.getNumChannels() != inputChannels)
        throw HostError ("the signal has " + juce::String (input.getNumChannels())
                         + " channels but the main input has " + juce::String (inputChannels));

    return input;
}

juce::var runStream (PluginSession& session, const HostOptions& options)
{
    auto& plugin = session.plugin();
    const auto sampleRate = session.getSampleRate();
    const auto inputChannels = plugin.getMainBusNumInputChannels();
    const auto outputChannels = plugin.getMainBusNumOutputChannels();

    juce::String error;
    BlockSizes blockSizes;

    // The largest size of the block pattern is what prepareToPlay receives and what the work
    // buffer is sized for.
    if (! blockSizes.parse (options.blocks, error))
        throw HostError (error);

    const auto input = loadSignal (options, inputChannels, sampleRate);

    std::vector<ResolvedAutomation> automation;

    for (auto& point : options.automation)
        automation.push_back ({ &session.findParameter (point.key), point.sample, point.value });

    // Both lists are sorted by sample so the audio thread can walk each one with a single index.
    std::sort (automation.begin(), automation.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
    auto resets = options.resetsAt;
    std::sort (resets.begin(), resets.end());

    const auto totalSamples = (juce::int64) input.getNumSamples();
    const auto maximumBlock = blockSizes.maximum();
    // The output has as many samples as the input and as many channels as the main output bus.
    juce::AudioBuffer<float> output (outputChannels, input.getNumSamples());
    output.clear();

    HostPlayHead playHead (options.transport, sampleRate);
    plugin.setPlayHead (&playHead);
    plugin.setNonRealtime (options.offline);
    plugin.prepareToPlay (sampleRate, maximumBlock);
    // This value is reported as latencySamples; the value read after processing shows whether the
    // plug-in changed its latency while running.
    const auto latencyAfterPrepare = plugin.getLatencySamples();

    juce::int64 blockCount = 0;
    int smallestBlock = std::numeric_limits<int>::max(), largestBlock = 0;
    juce::Array<juce::var> resetsDone;
    // Set by the audio thread when its loop ends; the calling thread polls it to know when to stop
    // dispatching messages.
    std::atomic<bool> finished { false };

    const auto audioThreadWork = [&]
    {
        // processBlock works in place, so the buffer holds max(inputs, outputs) channels: inputs
        // are copied into its first channels, and outputs are read back from the same buffer.
        juce::AudioBuffer<float> block (std::max (inputChannels, outputChannels), maximumBlock);
        juce::MidiBuffer midi;
        size_t nextAutomation = 0, nextReset = 0;
        juce::int64 position = 0;

        while (position < totalSamples)
        {
            // Every reset scheduled at or before the current position fires before the block is
            // processed, and is recorded at the position where it actually fired. A reset at or
            // beyond the total length never fires.
            while (nextReset < resets.size() && resets[nextReset] <= position)
            {
                if (options.resetMode == ResetMode::reset)
                {
                    plugin.reset();
                }
                else
                {
                    plugin.releaseResources();
                    plugin.prepareToPlay (sampleRate, maximumBlock);
                }

                resetsDone.add (position);
                ++nextReset;
            }

            // Points at or before the current position are applied before the block; points at or
            // beyond the end of the signal are never applied.
            while (nextAutomation < automation.size() && automation[nextAutomation].sample <= position)
            {
                automation[nextAutomation].parameter->setValueNotifyingHost (automation[nextAutomation].value);
                ++nextAutomation;
            }

            // Blocks end at the next event so resets and automation land on their sample.
            auto end = std::min (totalSamples, position + blockSizes.next());

            // For example, at position 1000 with a next size of 512 and a reset at 1200, the block
            // covers 200 samples, and the reset fires at the start of the next pass.
            if (nextReset < resets.size())
                end = std::min (end, resets[nextReset]);

            if (nextAutomation < automation.size())
                end = std::min (end, automation[nextAutomation].sample);

            const auto numSamples = (int) (end - position);
            // With avoidReallocating set, shrinking keeps the storage allocated for the maximum
            // block, so no allocation happens here. clear then zeros the channels that only carry
            // output.
            block.setSize (block.getNumChannels(), numSamples, false, false, true);
            block.clear();

            // For a mono source, min(ch, 0) is 0, so every input channel reads channel 0;
            // otherwise channel ch reads channel ch.
            for (int ch = 0; ch < inputChannels; ++ch)
                block.copyFrom (ch, 0, input, std::min (ch, input.getNumChannels() - 1), (int) position, numSamples);

            plugin.processBlock (block, midi);
            // No MIDI is sent, and whatever the plug-in wrote into the buffer is cleared so it is
            // not fed back into the next block.
            midi.clear();

            for (int ch = 0; ch < outputChannels; ++ch)
                output.copyFrom (ch, (int) position, block, ch, 0, numSamples);

            // The play head moves by the samples just processed, so each block sees the transport
            // position at its own start.
            playHead.advance (numSamples);
            position = end;
            ++blockCount;
            smallestBlock = std::min (smallestBlock, numSamples);
            largestBlock = std::max (largestBlock, numSamples);
        }

        finished.store (true, std::memory_order_release);
    };

    // The thread captures everything by reference, so this function must not return before join.
    std::thread audioThread (audioThreadWork);

    // The plug-in may post to the message thread while it processes (parameter updates,
    // latency changes); a host keeps dispatching them.
    while (! finished.load (std::memory_order_acquire))
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    audioThread.join();

    // Read after processing and before release, while the plug-in is still prepared.
    const auto latencyAfterProcessing = plugin.getLatencySamples();
    const auto tailSeconds = plugin.getTailLengthSeconds();
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);

    // The file is written only after the plug-in is released; a write failure throws and no report
    // is returned.
    if (options.outputWav != juce::File() && ! writeFloatWav (options.outputWav, output, sampleRate, error))
        throw HostError (error);

    auto result = makeObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("sampleRate", sampleRate);
    o->setProperty ("samples", totalSamples);
    o->setProperty ("inputChannels", inputChannels);
    o->setProperty ("outputChannels", outputChannels);
    o->setProperty ("sourceChannels", input.getNumChannels());
    o->setProperty ("blocks", blockCount);
    // smallestBlock starts at the largest int, so an empty signal with no blocks reports 0
    // instead.
    o->setProperty ("minBlock", blockCount > 0 ? smallestBlock : 0);
    o->setProperty ("maxBlock", largestBlock);
    o->setProperty ("preparedBlockSize", maximumBlock);
    o->setProperty ("resets", resetsDone);
    o->setProperty ("latencySamples", latencyAfterPrepare);
    o->setProperty ("latencyAfterProcessing", latencyAfterProcessing);
    o->setProperty ("tailSeconds", tailSeconds);
    o->setProperty ("offline", options.offline);

    if (options.outputWav != juce::File())
        o->setProperty ("output", options.outputWav.getFullPathName());

    // Levels are measured on the whole output buffer only when measure is asked for.
    if (options.measure)
        o->setProperty ("channels", measure (output));

    return result;
}
}
