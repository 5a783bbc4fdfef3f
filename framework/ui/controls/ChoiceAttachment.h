#pragma once

#include "framework/ui/controls/GlassDropdown.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel::mirel
{
/** Binds a GlassDropdown to a choice parameter: fills the dropdown's functions, sets the parameter as one complete
    gesture per choice, and keeps the dropdown's help line on the current choice's text.

    Destroy it before its dropdown (declare it after the dropdown).
*/
class ChoiceAttachment
{
public:
    /** helpTexts holds one help line per choice; it may be shorter or empty. undoManager may be null. */
    ChoiceAttachment (GlassDropdown& dropdownToControl, juce::AudioParameterChoice& parameter,
                      juce::UndoManager* undoManager, juce::StringArray choiceHelpTexts = {});
    ~ChoiceAttachment();

private:
    GlassDropdown& dropdown;
    juce::AudioParameterChoice& param;
    juce::StringArray helpTexts;
    juce::ParameterAttachment attachment;

    void parameterChanged();
    void fillMenu (juce::PopupMenu& menu);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceAttachment)
};
} // namespace corvel::mirel
