#pragma once

#include "tests/support/EnvironmentValue.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace corvel::test
{
/** An X display of the test's own: Xvfb with openbox, whose configuration is the system's without the mouse
    bindings that hold Alt (openbox moves and resizes windows with Alt and a button, so an Alt-click never
    reaches the window under the shared test display). While it lives, DISPLAY names it, so the test host and
    xdotool run there; the DISPLAY before is put back when it goes.
*/
class PrivateDisplay
{
public:
    explicit PrivateDisplay (const juce::String& screenSize = "1280x1024");
    ~PrivateDisplay();

    /** Empty when the display is up; else what failed. */
    juce::String failure() const { return problem; }

private:
    juce::String startServer (const juce::String& screenSize);
    juce::String startWindowManager();

    juce::TemporaryFile configuration { ".xml" };
    juce::ChildProcess server, windowManager;
    std::optional<juce::String> displayBefore = environmentValue ("DISPLAY");
    juce::String problem;
};
} // namespace corvel::test
