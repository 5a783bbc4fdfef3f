/*
 * Runs the plug-in on its own audio thread in real time while the editor is open. The constructor
 * loads or generates the signal, prepares the plug-in for the largest block size and starts the
 * thread. The thread fills each block from the looped signal, processes it, advances the play head
 * and publishes counters through atomics. stop joins the thread, and the destructor then releases
 * the plug-in and restores its play head and realtime flag. The order matters: processing must
 * have ended before releaseResources runs.
 */
#include "LivePlayer.h"

#include "HostError.h"
#include "StreamRunner.h"

#include <chrono>

namespace corvel::host
{
namespace
{
// Throws so a bad spec aborts construction; there is no error string to return from an initialiser
// list.
BlockSizes parseBlockSizes (const juce::String& spec)
{
    BlockSizes sizes;
    juce::String error;

    if (! sizes.parse (spec, error))
        throw HostError (error);

    return sizes;
}
}

// Members are initialised in declaration order, so blockSizes is ready before block is sized from
// its maximum. Block gets at least one channel and as many as the larger main bus, since
// processBlock works in place on it.
LivePlayer::LivePlayer (PluginSession& session, const HostOptions& options)
    : plugin (session.plugin()),
      sampleRate (session.getSampleRate()),
      transport (options.transport),
      signal (loadSignal (options, session.plugin().getMainBusNumInputChannels(), session.getSampleRate())),
      blockSizes (parseBlockSizes (options.blocks)),
      playHead (options.transport, session.getSampleRate()),
      block (std::max ({ plugin.getMainBusNumInputChannels(), plugin.getMainBusNumOutputChannels(), 1 }),
             blockSizes.maximum()),
      wasNonRealtime (plugin.isNonRealtime())
{
    // Stored first so getPpq reports the start position before any block has run.
    ppq.store (playHead.getPpq(), std::memory_order_release);
    midi.ensureSize (256);

    plugin.setPlayHead (&playHead);
    // Playback is real time whatever was set earlier; the previous flag is restored on
    // destruction.
    plugin.setNonRealtime (false);
    // Prepared for the largest block the spec can yield, before the thread starts calling
    // processBlock.
    plugin.prepareToPlay (sampleRate, blockSizes.maximum());
    audioThread = std::thread ([this] { play(); });
}

LivePlayer::~LivePlayer()
{
    // Joining first guarantees no processBlock call overlaps or follows releaseResources.
    stop();
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    plugin.setNonRealtime (wasNonRealtime);
}

void LivePlayer::stop()
{
    stopRequested.store (true, std::memory_order_release);

    // After the first join the thread is no longer joinable, so repeated calls only set the flag
    // again.
    if (audioThread.joinable())
        audioThread.join();
}

void LivePlayer::fillFromSignal (int numSamples) noexcept
{
    block.clear();
    const auto length = signal.getNumSamples();

    // An empty signal leaves the block silent.
    if (length == 0)
        return;

    const auto inputChannels = plugin.getMainBusNumInputChannels();

    for (int done = 0; done < numSamples;)
    {
        // Copies up to the end of the signal, then wraps: with length 1000, position 900 and 512
        // samples, it copies 100, wraps and counts a loop, then copies 412.
        const auto count = std::min (numSamples - done, length - signalPosition);

        for (int ch = 0; ch < inputChannels; ++ch)
            block.copyFrom (ch, done, signal, std::min (ch, signal.getNumChannels() - 1), signalPosition, count);

        done += count;
        signalPosition += count;

        if (signalPosition == length)
        {
            signalPosition = 0;
            loops.fetch_add (1, std::memory_order_relaxed);
        }
    }
}

// The block loop allocates nothing and takes no lock: the buffers are sized before it starts,
// and the message thread reads its counters through atomics.
void LivePlayer::play() noexcept
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now();

    while (! stopRequested.load (std::memory_order_acquire))
    {
        const auto numSamples = blockSizes.next();
        // With avoidReallocating set, shrinking or regrowing up to the prepared maximum reuses the
        // existing memory.
        block.setSize (block.getNumChannels(), numSamples, false, false, true);
        fillFromSignal (numSamples);

        plugin.processBlock (block, midi);
        midi.clear();
        playHead.advance (numSamples);

        samples.fetch_add (numSamples, std::memory_order_relaxed);
        ppq.store (playHead.getPpq(), std::memory_order_release);
        // Released after ppq is stored, so a reader that acquires the new block count also sees
        // the matching position.
        blocks.fetch_add (1, std::memory_order_release);

        // The deadline moves by each block's duration (512 samples at 48000 Hz is about 10.7 ms)
        // from the previous deadline, not from now, so timing does not drift.
        deadline += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (numSamples / sampleRate));

        // A late block is counted and sleep_until returns at once, so the thread catches up
        // instead of waiting.
        if (Clock::now() > deadline)
            lateBlocks.fetch_add (1, std::memory_order_relaxed);

        std::this_thread::sleep_until (deadline);
    }
}

// Counters are read while the thread may still run, so each value is a snapshot taken at its own
// moment.
juce::var LivePlayer::describe (juce::int64 blocksWhileOpen) const
{
    auto result = juce::var (new juce::DynamicObject());
    auto* o = result.getDynamicObject();
    o->setProperty ("sampleRate", sampleRate);
    o->setProperty ("blocksWhileOpen", blocksWhileOpen);
    o->setProperty ("blocks", blocks.load());
    o->setProperty ("samples", samples.load());
    o->setProperty ("lateBlocks", lateBlocks.load());
    o->setProperty ("signalLoops", loops.load());
    o->setProperty ("bpm", transport.bpm);
    o->setProperty ("playing", transport.playing);
    o->setProperty ("ppq", getPpq());
    return result;
}
}
