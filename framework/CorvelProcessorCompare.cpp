// The bypass compare (Alt-click on the Bypass chip): the dry and the processed signal at equal
// loudness, with level match forced on and delta held off while it runs. It begins and flips on the
// message thread; it ends there (a click, an undo, a preset load, the last editor closing) or on any
// thread that moves bypass behind its back, so ending is lock-free.

#include "framework/CorvelProcessor.h"

namespace corvel
{
bool CorvelProcessor::flipBypassCompare()
{
    if (! bypassCompareActive.load())
    {
        savedBypass = isBypassed();
        savedLevelMatch.store (levelMatchEnabled.load());
        savedDelta.store (deltaEnabled.load());
        levelMatchEnabled.exchange (true);
        // Delta would turn the two sides into silence and the difference signal.
        deltaEnabled.exchange (false);
        bypassCompareActive.store (true);
        setBypassByCompare (true);
        return true;
    }

    const auto toDry = ! isBypassed();
    setBypassByCompare (toDry);
    return toDry;
}

void CorvelProcessor::endBypassCompare()
{
    // Off the message thread only the holds are released; the bypass parameter is the message
    // thread's to move.
    if (releaseCompareHolds() && juce::MessageManager::existsAndIsCurrentThread() && isBypassed() != savedBypass)
        setBypassByCompare (savedBypass);
}

bool CorvelProcessor::releaseCompareHolds() noexcept
{
    if (! bypassCompareActive.exchange (false))
        return false;

    levelMatchEnabled.exchange (savedLevelMatch.load());
    deltaEnabled.exchange (savedDelta.load());
    return true;
}

void CorvelProcessor::undo()
{
    endBypassCompare();
    undoManager.undo();
}

void CorvelProcessor::redo()
{
    endBypassCompare();
    undoManager.redo();
}

// Inside a gesture, so the host hears of it as of any other switch of bypass; the gesture listener
// leaves it out of the undo history and the change listener does not take it for the host's.
void CorvelProcessor::setBypassByCompare (bool on)
{
    const juce::ScopedValueSetter<bool> byCompare (bypassSetByCompare, true);
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    bypassParameter->endChangeGesture();
}
} // namespace corvel
