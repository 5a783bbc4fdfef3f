#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel::host
{
/** Reads what the X server shows inside a component's area. A hosted VST3 editor draws into
    a child window owned by the plug-in, which a component snapshot cannot see; the server's
    frame buffer holds both. Returns a null image when the grab fails. */
juce::Image grabFromScreen (juce::Component& component);
}
