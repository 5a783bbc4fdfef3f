// JUCE declares its X window system (the display connection and its lock) only when asked to; this file is
// compiled without the precompiled JUCE headers so that the request is seen.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "framework/ui/chrome/QueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
#endif

namespace corvel
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
constexpr int lookIntervalMs = 10;

/** JUCE's connection to the X server, or nothing before the first window exists. */
::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
#endif
} // namespace

QueuedWindowEvents::QueuedWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    startTimer (lookIntervalMs);
#endif
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
}

int QueuedWindowEvents::countWaiting()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = juceDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what is already queued: this neither reads from the connection nor flushes it.
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }
#endif

    return 0;
}

bool QueuedWindowEvents::deliver()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juceDisplay();

    if (display == nullptr || countWaiting() == 0)
        return false;

    const auto connection = [display]
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xConnectionNumber (display);
    }();

    // The handler JUCE registered for the connection: it takes events until Xlib has none left.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
#else
    return false;
#endif
}

void QueuedWindowEvents::timerCallback()
{
    // An event handled here may close the last editor, and this object with it: nothing follows the call.
    deliver();
}
} // namespace corvel
