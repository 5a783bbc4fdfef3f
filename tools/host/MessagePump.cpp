#include "MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce::detail
{
// JUCE's own message-loop step: dispatches one pending message, or answers false when none is queued.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace corvel::host
{
void deliverPendingMessages()
{
    constexpr int settleMilliseconds = 50;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMilliseconds);

    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace corvel::host
