#pragma once

#include "PluginSession.h"

namespace corvel::host
{
/** Feeds a whole signal through the plug-in block by block on a thread of its own, as a
    host's audio thread would, while the calling (message) thread keeps its loop running.
    Returns the "process" report. */
juce::var runStream (PluginSession& session, const HostOptions& options);

/** The signal the options name (--input or --signal), checked against the main input's channel
    count: a mono source feeds every input channel, any other count must match. */
juce::AudioBuffer<float> loadSignal (const HostOptions& options, int inputChannels, double sampleRate);
}
