/*
 * Defines the ids the header declares, each spelled as saved state trees, snapshots and preset
 * files store it, so changing a spelling stops older saved data from matching.
 */
#include "framework/state/CorvelIds.h"

namespace corvel::ids
{
const juce::String bypass { "bypass" };
const juce::Identifier abCompare { "AB_COMPARE" };
const juce::Identifier id { "id" };
const juce::Identifier param { "PARAM" };
const juce::Identifier savedBy { "savedBy" };
const juce::Identifier presetName { "presetName" };
const juce::Identifier presetOrigin { "presetOrigin" };
const juce::Identifier snapshot { "SNAPSHOT" };
const juce::Identifier stateVersion { "stateVersion" };
const juce::Identifier uiScale { "uiScale" };
// The stored text differs from the variable's name; trees are matched by the text.
const juce::Identifier surfaceFinish { "mirelFinish" };
const juce::Identifier value { "value" };
} // namespace corvel::ids
