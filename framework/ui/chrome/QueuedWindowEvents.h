#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/** Delivers window-system events that have reached the process but wait where the run loop cannot see them.

    Under X, JUCE's run loop learns of events when the display connection has data to read. Every round trip
    to the server (a pointer query, the sync after a window is mapped, raised or destroyed) also reads the
    events that arrived meanwhile into Xlib's own queue, and the connection then has nothing to read: those
    events wait until the next one comes in, which with a still pointer may be never. A click on a popup
    menu's item, or the exposure a closed menu leaves on the editor, would wait with them, and the editor would
    look frozen until the pointer moved again.

    While an editor holds one of these, Xlib's queue is looked at a hundred times a second and whatever it
    holds is handed to JUCE's own handler for the connection, exactly as if the connection had become
    readable. On other window systems it does nothing.

    Held by every open editor (a shared resource): one timer serves the process.
*/
class QueuedWindowEvents final : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    /** Hands the events waiting in the window system's queue to their handler now; answers whether any
        were waiting. */
    static bool deliver();

    /** How many events wait in the window system's queue, unseen by the run loop (0 where there is none). */
    static int countWaiting();

private:
    void timerCallback() override;
};
} // namespace corvel
