#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel::mirel
{
/** A glass well that shows the current choice, optionally after an icon, and opens a menu of all choices.

    It holds no selection of its own: everything it shows and does comes from its function members, which an
    owner or a ChoiceAttachment fills, so it can front anything list-like.
*/
class GlassDropdown : public juce::Component
{
public:
    GlassDropdown();
    ~GlassDropdown() override;

    /** Opens the menu (at least as wide as the dropdown); nothing when disabled or without fillMenu. */
    void showMenu();

    bool isHovered() const noexcept { return hover; }

    /** The text as the last paint drew it: squeezed to fit when it is too wide, elided only where it does not
        fit even at its smallest size. */
    const juce::String& getShownText() const noexcept { return shownText; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::function<juce::String()> getText;              // text of the current choice
    std::function<juce::Path()> getIcon;                // 24 x 24 icon drawn before the text when there is room
    std::function<void (juce::PopupMenu&)> fillMenu;    // adds the choices; without it no menu opens
    std::function<int()> getFinish;                     // finish of the well; purple when empty
    std::function<int()> getIndex;
    std::function<int()> getCount;
    std::function<void (int)> setIndex;

private:
    bool hover = false;
    juce::String shownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassDropdown)
};
} // namespace corvel::mirel
