/*
 * Brings up a private X display: Xvfb is started and its self-chosen display number is put into
 * DISPLAY, then openbox runs there with a copy of the system configuration stripped of its Alt
 * mouse bindings. The constructor then waits until openbox announces itself on the root window.
 * The first failure is kept as the problem, and the window manager is only started once the server
 * is up. The destructor kills both and puts DISPLAY back.
 */
#include "tests/support/PrivateDisplay.h"

#include <cstdlib>

namespace corvel::test
{
namespace
{
/** The system's openbox configuration without the mouse bindings that hold Alt. */
juce::String configurationWithoutAltBindings()
{
    auto xml = juce::parseXML (juce::File ("/etc/xdg/openbox/rc.xml"));

    if (xml == nullptr)
        return {};

    if (auto* mouse = xml->getChildByName ("mouse"))
        for (auto* context : mouse->getChildWithTagNameIterator ("context"))
            for (auto* bind = context->getFirstChildElement(); bind != nullptr;)
            {
                // Taken before the removal, which deletes bind, so the walk can go on to the next
                // element.
                auto* next = bind->getNextElement();

                if (bind->hasTagName ("mousebind") && bind->getStringAttribute ("button").contains ("A-"))
                    context->removeChildElement (bind, true);

                bind = next;
            }

    return xml->toString();
}

bool windowManagerAnnounced()
{
    juce::ChildProcess xprop;

    if (! xprop.start ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }, juce::ChildProcess::wantStdOut))
        return false;

    const auto output = xprop.readAllProcessOutput();
    xprop.waitForProcessToFinish (5000);
    // xprop prints a "window id" only once the root window carries the property that a window
    // manager sets.
    return output.contains ("window id");
}
} // namespace

PrivateDisplay::PrivateDisplay (const juce::String& screenSize)
{
    problem = startServer (screenSize);

    if (problem.isEmpty())
        problem = startWindowManager();
}

PrivateDisplay::~PrivateDisplay()
{
    windowManager.kill();
    server.kill();

    restoreEnvironmentValue ("DISPLAY", displayBefore);
}

juce::String PrivateDisplay::startServer (const juce::String& screenSize)
{
    // Xvfb picks a free display itself and writes its number once it accepts connections.
    if (! server.start ({ "Xvfb", "-displayfd", "1", "-screen", "0", screenSize + "x24", "-nolisten", "tcp" },
                        juce::ChildProcess::wantStdOut))
        return "Xvfb did not start";

    juce::String number;
    char buffer[16] {};

    // Xvfb ends its number with a newline, so "99\n" becomes DISPLAY ":99". Reads may deliver the
    // number in pieces, so they are gathered until the newline arrives.
    while (! number.containsChar ('\n'))
    {
        const auto got = server.readProcessOutput (buffer, (int) sizeof (buffer) - 1);

        if (got <= 0)
            return "Xvfb ended before it named its display";

        number += juce::String::fromUTF8 (buffer, got);
    }

    setenv ("DISPLAY", (":" + number.trim()).toRawUTF8(), 1);
    return {};
}

juce::String PrivateDisplay::startWindowManager()
{
    const auto text = configurationWithoutAltBindings();

    if (text.isEmpty() || ! configuration.getFile().replaceWithText (text))
        return "no openbox configuration to start from";

    if (! windowManager.start ({ "openbox", "--config-file", configuration.getFile().getFullPathName() }, 0))
        return "openbox did not start";

    // A window opened before openbox has announced itself dies on an X error; a loaded machine may take a while.
    for (int waited = 0; waited < 60000; waited += 100)
    {
        if (windowManagerAnnounced())
            return {};

        if (! windowManager.isRunning())
            return "openbox ended at once";

        juce::Thread::sleep (100);
    }

    return "openbox did not announce itself within a minute";
}
} // namespace corvel::test
