#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The framework's vocabulary of the state tree, the snapshots and the preset files. */
namespace corvel::ids
{
extern const juce::String bypass;            // the framework's bypass parameter; snapshots, presets and resets skip it
extern const juce::Identifier abCompare;     // child of a saved state that carries the A/B store
extern const juce::Identifier id;
extern const juce::Identifier param;
extern const juce::Identifier savedBy;
extern const juce::Identifier presetName;
extern const juce::Identifier presetOrigin;  // the list the current preset came from (see PresetManager)
extern const juce::Identifier snapshot;
extern const juce::Identifier stateVersion;
extern const juce::Identifier uiScale;
extern const juce::Identifier surfaceFinish; // the editor kit's surface finish (mirel::ids::finish), kept in the state
extern const juce::Identifier value;

/** The "savedBy" text of saved states and preset files: the version of the plug-in the framework is
    built into, taken from that plug-in's own build definitions (the project version). */
inline constexpr const char* writerVersion = JucePlugin_VersionString;
} // namespace corvel::ids
