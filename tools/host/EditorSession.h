#pragma once

#include "HostOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel::host
{
class LivePlayer;

/** What the editor session is asked to do. */
struct EditorRequest
{
    double seconds = 0.0;                          // how long the window stays open at most
    double scale = 0.0;                            // above 0: the host sizes the editor to this factor
    juce::File screenshot;                         // taken when the window closes, once it is still
    std::vector<TimedScreenshot> timedScreenshots; // taken while it is open
    juce::File windowIdFile;                       // gets the window's X id once the window is mapped
    LivePlayer* player = nullptr;                  // plays while the window is open, when set
};

/** Opens the plug-in's editor in a desktop window for a while, optionally sized by the host and
    snapshotted to PNGs, and closes it again before returning the "editor" report, which ends with
    every parameter's value as the editor left it. The window's close button ends the session
    early. Needs a display. */
juce::var showEditor (juce::AudioPluginInstance& plugin, const EditorRequest& request);
}
