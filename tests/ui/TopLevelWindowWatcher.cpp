#include "tests/ui/TopLevelWindowWatcher.h"

#include <X11/Xlib.h>
#include <chrono>
#include <thread>

namespace corvel::test
{
namespace
{
::Display* asDisplay (void* display)
{
    return static_cast<::Display*> (display);
}

// Long enough for a window manager on a busy machine to frame a window it was asked to map.
constexpr auto windowManagerAnswer = std::chrono::milliseconds (400);
} // namespace

TopLevelWindowWatcher::TopLevelWindowWatcher()
{
    auto* d = XOpenDisplay (nullptr);
    display = d;

    if (d == nullptr)
        return;

    XSelectInput (d, DefaultRootWindow (d), SubstructureNotifyMask);
    XSync (d, False);
}

TopLevelWindowWatcher::~TopLevelWindowWatcher()
{
    if (auto* d = asDisplay (display))
        XCloseDisplay (d);
}

int TopLevelWindowWatcher::windowsShownSinceLastLook (unsigned long known)
{
    auto* d = asDisplay (display);

    if (d == nullptr)
        return 0;

    std::this_thread::sleep_for (windowManagerAnswer);
    XSync (d, False);
    int shown = 0;

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        // A managed window is reparented into the manager's frame (which is then mapped), an unmanaged one is
        // mapped on the root.
        if ((event.type == MapNotify && event.xmap.window != known)
            || (event.type == ReparentNotify && event.xreparent.window != known))
            ++shown;
    }

    return shown;
}
} // namespace corvel::test
