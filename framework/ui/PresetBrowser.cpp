/*
 * Builds the preset panel's frame, which only keeps its processor and anchor and draws nothing.
 */
#include "framework/ui/PresetBrowser.h"

namespace corvel
{
PresetBrowser::PresetBrowser (CorvelProcessor& p, juce::Component& anchorComponent)
    : processor (p), anchor (anchorComponent)
{
    juce::ignoreUnused (processor, anchor);
}

PresetBrowser::~PresetBrowser() = default;
} // namespace corvel
