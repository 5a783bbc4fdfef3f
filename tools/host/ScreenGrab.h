#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel::host
{
/** Reads what the X server shows inside a component's area. A hosted VST3 editor draws into
    a child window owned by the plug-in, which a component snapshot cannot see; the server's
    frame buffer holds both. Returns a null image when the grab fails. */
juce::Image grabFromScreen (juce::Component& component);

/** The size the X server gives a desktop component's window, which can differ from the component's
    own when a size JUCE set never reached the server. Empty when the server cannot tell. */
juce::Rectangle<int> windowSizeOnScreen (juce::Component& component);
}
