#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel::test
{
/** Runs one xdotool command; answers its output, empty when it failed. */
juce::String xdotool (const juce::StringArray& arguments);

/** Alt+F4 to the window, made active first: the window manager asks it to close, as its title-bar button does. */
void closeWindowAsUser (const juce::String& window);

/** A point as xdotool takes it: "x y" in whole pixels. */
juce::String xy (juce::Point<float> p);
}
