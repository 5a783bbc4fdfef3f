#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvel::host
{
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

    const auto area = top->getLocalArea (&component, component.getLocalBounds());
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    juce::Image result;

    if (auto* grabbed = XGetImage (display, window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                   (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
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

    XCloseDisplay (display);
    return result;
}
}
