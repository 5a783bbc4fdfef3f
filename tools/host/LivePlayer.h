#pragma once

#include "BlockSizes.h"
#include "HostPlayHead.h"
#include "PluginSession.h"

#include <atomic>
#include <thread>

namespace corvel::host
{
/** Plays the signal through the plug-in in real time, as a DAW's audio thread does while the
    user looks at the editor: blocks of the chosen sizes at the session's rate, paced by a
    clock, the signal looped, the play head running from the chosen position. Construction
    prepares the plug-in and starts the audio thread; destruction stops it and releases the
    plug-in. Edits made in the editor reach the processor through the plug-in's parameters,
    which the hosted instance hands to each block. */
class LivePlayer
{
public:
    LivePlayer (PluginSession& session, const HostOptions& options);
    ~LivePlayer();

    juce::int64 getBlocksProcessed() const noexcept { return blocks.load (std::memory_order_acquire); }

    /** The transport position after the last processed block, in quarter notes. */
    double getPpq() const noexcept { return ppq.load (std::memory_order_acquire); }

    /** Stops the audio thread; later calls do nothing. */
    void stop();

    /** The "play" report; blocksWhileOpen is counted by the caller. */
    juce::var describe (juce::int64 blocksWhileOpen) const;

private:
    void play() noexcept;
    void fillFromSignal (int numSamples) noexcept;

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const TransportSettings transport;
    const juce::AudioBuffer<float> signal;
    BlockSizes blockSizes;
    HostPlayHead playHead;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int signalPosition = 0;
    const bool wasNonRealtime;

    std::atomic<bool> stopRequested { false };
    std::atomic<juce::int64> blocks { 0 }, samples { 0 }, loops { 0 }, lateBlocks { 0 };
    std::atomic<double> ppq { 0.0 };
    std::thread audioThread;
};
}
