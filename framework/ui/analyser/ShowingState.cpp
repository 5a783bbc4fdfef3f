/*
 * Walks the component and its parents for visibility on each call, but caches the window's
 * minimised flag and re-reads it only for a new peer or after windowCheckSeconds.
 */
#include "framework/ui/analyser/ShowingState.h"

namespace corvel
{
bool ShowingState::isShowing (const juce::Component& component, float frameSeconds)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    sinceWindowCheck += frameSeconds;

    if (peer != checkedPeer || ! (sinceWindowCheck < windowCheckSeconds))
    {
        checkedPeer = peer;
        sinceWindowCheck = 0.0f;
        minimised = peer->isMinimised();
    }

    return ! minimised;
}
} // namespace corvel
