// Events that Xlib has read into its own queue while the connection itself has nothing left to read. JUCE's run
// loop waits for the connection, so without help they wait until the next event arrives from the server.

#include "framework/ui/chrome/QueuedWindowEvents.h"

#include "tests/support/DisplayLock.h"
#include "tests/support/GuiHarness.h"

#include <X11/Xlib.h>

#include <cstdlib>

using namespace corvel;

namespace
{
class QueuedWindowEventsTest : public test::GuiTest
{};

struct CountingWindow final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
    }

    int paints = 0;
};

bool pumpUntil (const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && ! condition(); waited += 5)
        test::pumpMessagesFor (5);

    return condition();
}

/** Sends an exposure of the whole window from a connection of the test's own, and waits until the server has
    passed it on. */
bool exposeFromOutside (::Window window, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XEvent event {};
    event.xexpose.type = Expose;
    event.xexpose.window = window;
    event.xexpose.width = width;
    event.xexpose.height = height;
    const auto sent = XSendEvent (display, window, False, ExposureMask, &event) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}

TEST_F (QueuedWindowEventsTest, AnExposureReadIntoXlibsQueueIsPaintedWithoutFurtherInput)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display for a window";

    // The window must not take the keyboard or the pointer from a window test running beside this one.
    const test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    const juce::SharedResourcePointer<QueuedWindowEvents> queuedEvents; // as an open editor holds it
    CountingWindow window;
    window.setBounds (40, 40, 120, 80);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window.paints > 0; }, 5000)) << "the window never painted";
    test::pumpMessagesFor (100);

    const auto paintsBefore = window.paints;
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle());
    ASSERT_TRUE (exposeFromOutside (handle, window.getWidth(), window.getHeight()));

    // A round trip of JUCE's own (here a pointer query) reads the exposure into Xlib's queue on the way.
    juce::ignoreUnused (juce::Desktop::getMousePosition());
    ASSERT_GT (QueuedWindowEvents::countWaiting(), 0) << "the exposure did not end up waiting in the queue";

    EXPECT_TRUE (pumpUntil ([&] { return window.paints > paintsBefore; }, 500))
        << "the exposure waited for the next event";
    EXPECT_EQ (QueuedWindowEvents::countWaiting(), 0);
}
} // namespace
