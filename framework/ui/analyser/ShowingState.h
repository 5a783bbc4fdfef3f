#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/** Whether a component is on screen, asked once per display frame by an animated component.

    It answers what juce::Component::isShowing answers, but reads the window's minimised state only every
    quarter of a second (and at once in a new window): on Linux that read is a round trip to the X server,
    which on every frame costs more than the rest of an idle frame. The visibility of the component and its
    parents is read on every call.
*/
class ShowingState
{
public:
    /** One frame's answer; `frameSeconds` is the frame's step, which paces the window checks. */
    bool isShowing (const juce::Component& component, float frameSeconds);

    static constexpr float windowCheckSeconds = 0.25f;

private:
    const juce::ComponentPeer* checkedPeer = nullptr; // compared, never followed
    float sinceWindowCheck = 0.0f;
    bool minimised = false;
};
} // namespace corvel
