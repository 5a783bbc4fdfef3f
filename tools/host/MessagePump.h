#pragma once

namespace corvel::host
{
/** Runs the message loop until nothing is queued, after a short while for what the window system is still
    sending. Called before an editor or a plug-in instance goes, so that what they posted (JUCE's X11
    embedding calls, a plug-in's asynchronous updates) runs while they still exist rather than after. */
void deliverPendingMessages();
} // namespace corvel::host
