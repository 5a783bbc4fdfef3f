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
    return process.getExitCode() == 0 ? output.trim() : juce::String();
}

juce::String findVisibleWindow (const juce::String& titlePattern)
{
    // The host may take a while to start on a busy machine: CTest runs other test processes beside it.
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        const auto found = xdotool ({ "search", "--onlyvisible", "--name", titlePattern });

        if (found.isNotEmpty())
            return juce::StringArray::fromLines (found)[0];

        juce::Thread::sleep (100);
    }

    return {};
}

juce::String xy (juce::Point<float> p)
{
    return juce::String (juce::roundToInt (p.x)) + " " + juce::String (juce::roundToInt (p.y));
}
}
