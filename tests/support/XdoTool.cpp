/*
 * Thin wrappers that run xdotool commands and format points the way xdotool takes them.
 */
#include "tests/support/XdoTool.h"

namespace corvel::test
{
juce::String xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    // Output counts only on exit code zero, so a command that failed answers empty, just like one
    // that never started.
    return process.getExitCode() == 0 ? output.trim() : juce::String();
}

void closeWindowAsUser (const juce::String& window)
{
    xdotool ({ "windowactivate", "--sync", window, "key", "alt+F4" });
}

// Rounds each coordinate, so (10.6, 3.4) gives "11 3".
juce::String xy (juce::Point<float> p)
{
    return juce::String (juce::roundToInt (p.x)) + " " + juce::String (juce::roundToInt (p.y));
}
}
