#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel::host
{
/** Opens the plug-in's editor in a desktop window for a while, optionally sized by the host to
    `scale` times its opening size (0 leaves it) and snapshotted to a PNG, and closes it again
    before returning the "editor" report, which ends with every parameter's value as the editor
    left it. Needs a display. */
juce::var showEditor (juce::AudioPluginInstance& plugin, double seconds, const juce::File& screenshot,
                      double scale);
}
