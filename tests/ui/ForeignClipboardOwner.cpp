/*
 * Acts as a separate X client: its own connection and an unmapped 1x1 window claim the named
 * selection, and a thread answers selection requests from the given offers. The destructor stops
 * that thread and then destroys the window, which leaves the selection without an owner.
 */
#include "tests/ui/ForeignClipboardOwner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace corvel::test
{
namespace
{
::Display* asDisplay (void* display)
{
    return static_cast<::Display*> (display);
}
} // namespace

ForeignClipboardOwner::ForeignClipboardOwner (const char* selection, std::vector<Offer> offered, bool answersRequests)
    : offers (std::move (offered)), answers (answersRequests)
{
    auto* d = XOpenDisplay (nullptr);
    display = d;

    if (d == nullptr)
        return;

    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    const auto atom = XInternAtom (d, selection, False);
    XSetSelectionOwner (d, atom, window, CurrentTime);
    // The round trip makes the server handle the ownership claim before it is checked.
    XSync (d, False);
    owns = XGetSelectionOwner (d, atom) == window;
    // The thread only starts once a display is open, hence the joinable check in the destructor.
    server = std::thread ([this] { serve(); });
}

ForeignClipboardOwner::~ForeignClipboardOwner()
{
    stopping = true;

    if (server.joinable())
        server.join();

    if (auto* d = asDisplay (display))
    {
        XDestroyWindow (d, window);
        XCloseDisplay (d);
    }
}

void ForeignClipboardOwner::serve()
{
    auto* d = asDisplay (display);

    while (! stopping)
    {
        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);

            // A silent owner still takes its events off the queue, but it sends no reply.
            if (event.type != SelectionRequest || ! answers)
                continue;

            const auto& request = event.xselectionrequest;
            XSelectionEvent reply {};
            reply.type = SelectionNotify;
            reply.display = d;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            // Stays None unless an offer matches, which marks the request as declined.
            reply.property = None;
            reply.time = request.time;

            for (const auto& offer : offers)
            {
                const auto target = XInternAtom (d, offer.target, False);

                // A matching offer writes 8-bit data with its own target as the type. With two
                // offers for one target, the later one's bytes are the ones that stay.
                if (target == request.target && request.property != None)
                {
                    XChangeProperty (d, request.requestor, request.property, target, 8, PropModeReplace,
                                     reinterpret_cast<const unsigned char*> (offer.bytes.data()),
                                     static_cast<int> (offer.bytes.size()));
                    reply.property = request.property;
                }
            }

            XSendEvent (d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*> (&reply));
            XFlush (d);
        }

        pollfd connection { ConnectionNumber (d), POLLIN, 0 };
        // The 10 ms wait bounds how long it takes for stopping to be seen.
        poll (&connection, 1, 10);
    }
}
} // namespace corvel::test
