#pragma once

#include "framework/ui/look/AnimatedValue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
/** An on/off pill with a label, an optional icon and, in the instrument skin, an LED. Bound to a parameter it
    changes it only through a ParameterAttachment, so every click, key and accessibility press is one complete,
    undoable gesture.
*/
class ToggleChip : public juce::Component
{
public:
    /** parameter and undoManager may be null; without a parameter the chip is a plain switch. */
    ToggleChip (const juce::String& labelText, juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);
    ~ToggleChip() override;

    /** Flips the state: through the attachment when bound, else directly; then onToggle. */
    void toggle();

    /** One display frame at a refresh timestamp in seconds: the VBlank callback, callable by tests. */
    void advanceFrame (double timestampSeconds);

    const juce::String& getText() const noexcept { return text; }

    /** Replaces the label (and the accessibility title); the owner repaints. */
    void setText (const juce::String& newText);
    const AnimatedValue& getHover() const noexcept { return hover; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::function<void (bool)> onToggle;
    std::function<void()> onAltClick; // called in place of toggling on an Alt-click

private:
    juce::String text;
    std::unique_ptr<juce::ParameterAttachment> attachment;

public:
    bool on = false;
    bool alert = false; // the on state is drawn in the theme's red (Bypass)
    bool hasIcon = false;
    juce::Path icon;    // 24 x 24 design grid

private:
    AnimatedValue hover { 0.0f, 0.0f, 80.0f };

public:
    AnimatedValue onAmount { 0.0f, 0.0f, 70.0f }; // owners that write `on` write its target too

private:
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vblank;

    void paintFlat (juce::Graphics&, juce::Rectangle<float> r, juce::Colour onColour, juce::Colour base);
    void paintInstrument (juce::Graphics&, juce::Rectangle<float> r, juce::Colour onColour, juce::Colour base);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleChip)
};
} // namespace corvel
