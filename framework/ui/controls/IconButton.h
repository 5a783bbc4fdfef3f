#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
/** A small button that strokes a 24 x 24 icon; the header's preset, undo, A/B and settings buttons. */
class IconButton : public juce::Component
{
public:
    /** The help text also names the button for accessibility, up to its first ":". */
    IconButton (juce::Path iconPath, const juce::String& helpText);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool isHovered() const noexcept { return hover; }
    bool isPressed() const noexcept { return pressed; }

    std::function<void()> onClick;

private:
    juce::Path icon;
    bool hover = false;
    bool pressed = false;

public:
    bool toggled = false;     // shown as latched
    bool active = true;       // false greys the icon and makes every way of clicking do nothing
    bool onDarkPanel = false; // light drawing for a dark panel in the instrument skin

private:
    bool canClick() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
} // namespace corvel
