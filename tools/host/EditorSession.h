#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel::host
{
/** Opens the plug-in's editor in a desktop window for a while, optionally snapshots it to a
    PNG, and closes it again before returning the "editor" report. Needs a display. */
juce::var showEditor (juce::AudioPluginInstance& plugin, double seconds, const juce::File& screenshot);
}
