#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvel::host
{
namespace
{
int grabErrors = 0;

int countGrabError (Display*, XErrorEvent*)
{
    ++grabErrors;
    return 0;
}

/** Where a window's area lies on the screen, as far as the screen shows it: the server refuses to read
    anything outside. */
juce::Rectangle<int> visiblePartOnScreen (Display* display, ::Window window, juce::Rectangle<int> area)
{
    XWindowAttributes root {};
    int rootX = 0, rootY = 0;
    ::Window child = 0;

    if (XGetWindowAttributes (display, DefaultRootWindow (display), &root) == 0
        || XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &rootX, &rootY, &child) == 0)
        return {};

    return (area + juce::Point<int> (rootX, rootY)).getIntersection ({ 0, 0, root.width, root.height });
}
}

juce::Image grabFromScreen (juce::Component& component)
{
    auto* top = component.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;

    if (peer == nullptr)
        return {};

    // A connection of our own, so JUCE's display connection and its locking stay untouched.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

    // The screen is read, not the window: where another window (a popup menu) lies over it, a window's own
    // contents are undefined, and the picture shows what the user sees. A window larger than the screen is
    // grabbed as far as the screen shows it; an error of the server is reported as a failed grab instead of
    // ending the process.
    const auto area = visiblePartOnScreen (display, window, top->getLocalArea (&component, component.getLocalBounds()));
    grabErrors = 0;
    auto* previousHandler = XSetErrorHandler (countGrabError);
    juce::Image result;

    if (! area.isEmpty())
    {
        if (auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                       (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes,
                                       ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (grabbed, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff),
                                                               (juce::uint8) ((p >> 8) & 0xff),
                                                               (juce::uint8) (p & 0xff)));
                }

            XDestroyImage (grabbed);
        }
    }

    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return grabErrors == 0 ? result : juce::Image();
}

juce::Rectangle<int> windowSizeOnScreen (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* display = peer != nullptr ? XOpenDisplay (nullptr) : nullptr;

    if (display == nullptr)
        return {};

    XWindowAttributes attributes {};
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    const auto known = XGetWindowAttributes (display, window, &attributes) != 0;
    XCloseDisplay (display);
    return known ? juce::Rectangle<int> (attributes.width, attributes.height) : juce::Rectangle<int>();
}
}
