#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/** Repaints what a popup menu's window covered once the window goes, in every window of the process.

    Under X the exposure that a closing menu leaves on the windows beneath can wait unseen: the menu's window is
    destroyed outside the event callback, and the round trip that follows reads the exposure into the client's
    queue, where nothing looks until the next event arrives (often the pointer passing by). The menu's part over
    an editor would stay on screen until then; repainting that area from here does not depend on the event.
*/
class MenuTrailRepainter final : private juce::ComponentListener
{
public:
    /** Follows a menu window from now until it is deleted. */
    static void watch (juce::Component& menuWindow);

private:
    MenuTrailRepainter() = default;
    static MenuTrailRepainter& getInstance();

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    /** Repaints the part of every other window on the desktop that lies under `menuWindow`. */
    static void repaintUnder (juce::Component& menuWindow);
};
} // namespace corvel
