// The bypass compare (Alt-click on the Bypass chip): the dry and the processed signal at equal
// loudness, with level match forced on and delta held off while it runs. It begins and flips on the
// message thread; it ends there (a click, an undo, a preset load, the last editor closing) or on any
// thread that moves bypass behind its back, so ending is lock-free.

#include "framework/processor/CorvelProcessor.h"

namespace corvel
{
bool CorvelProcessor::flipBypassCompare()
{
    // Counted before the phase is read: a move from elsewhere that ends the compare from here on is
    // put back after the compare's own set.
    const auto movesSeen = bypassChangesFromElsewhere.load();

    switch (compare.phase())
    {
        case BypassCompareState::Phase::running:
        {
            setBypassByCompare (! isBypassed(), movesSeen);
            return isBypassed();
        }

        case BypassCompareState::Phase::ending:
            // Another thread is giving back what the last compare held; a start now would take the
            // flags that compare still forces for the user's own.
            return isBypassed();

        case BypassCompareState::Phase::idle:
            break;
    }

    // Idle lasts until the start below, so these are the user's own settings. They are forced
    // before the compare runs, since from then on any thread may end it and give them back.
    const BypassCompareState::Held held { isBypassed(), levelMatchEnabled.load(), deltaEnabled.load() };
    levelMatchEnabled.exchange (true);
    // Delta would turn the two sides into silence and the difference signal.
    deltaEnabled.exchange (false);
    compare.start (held);
    setBypassByCompare (true, movesSeen);
    return isBypassed();
}

void CorvelProcessor::endBypassCompare()
{
    // Off the message thread only the flags are given back; the bypass parameter is the message
    // thread's to move.
    releaseCompareHolds (juce::MessageManager::existsAndIsCurrentThread());
}

std::optional<BypassCompareState::Held> CorvelProcessor::releaseCompareHolds (bool moveBypassBack)
{
    const auto movesSeen = bypassChangesFromElsewhere.load();
    const auto held = compare.beginEnding();

    if (! held.has_value())
        return held;

    // Bypass goes back before the compare is over, so a state saved meanwhile never reads a flip as
    // the user's bypass.
    if (moveBypassBack && isBypassed() != held->bypass)
        setBypassByCompare (held->bypass, movesSeen);

    levelMatchEnabled.exchange (held->levelMatch);
    deltaEnabled.exchange (held->delta);
    compare.finishEnding();
    return held;
}

void CorvelProcessor::bypassMovedElsewhere (bool on)
{
    // The value before the count, so a reader that sees the count move reads this value or a later one.
    lastBypassFromElsewhere.exchange (on);
    bypassChangesFromElsewhere.fetch_add (1);
}

void CorvelProcessor::undo()
{
    endBypassCompare();
    bringStateTreeUpToDate();
    undoManager.undo();
}

void CorvelProcessor::redo()
{
    endBypassCompare();
    bringStateTreeUpToDate();
    undoManager.redo();
}

// The library copies parameter values into the state tree on a timer. An undo step sets the tree
// back to the value it held before the edit; while the tree still holds a value that changed
// outside the history (the compare's flip, or the compare's ending a moment ago) and equals that
// one, the set changes nothing and the step is used up without a sound. Brought up to date first,
// every step takes back or redoes exactly the user's edit.
void CorvelProcessor::bringStateTreeUpToDate()
{
    parameters.copyState();
}

// Inside a gesture, so the host hears of it as of any other switch of bypass; the gesture listener
// leaves it out of the undo history and the change listener does not take it for the host's.
//
// Another thread may move bypass while the compare decides and sets (the host's automation, whose
// listeners run after its value is set, and the gesture's callbacks, which run the host's own code).
// Such a move ends the compare, and its value is the last word, yet the set here may land after it.
// So once the set is done, and the compare no longer runs, the last move from elsewhere heard since
// `movesSeen` is put back, until none came in while putting back. A compare that still runs was
// ended by none of them: those came before it started, and its own set is the later one. Each round
// is a short set; only a host moving bypass without pause could keep it going.
void CorvelProcessor::setBypassByCompare (bool on, std::uint32_t movesSeen)
{
    storeBypassByCompare (on);

    if (compare.phase() == BypassCompareState::Phase::running)
        return;

    for (auto moves = bypassChangesFromElsewhere.load(); moves != movesSeen; moves = bypassChangesFromElsewhere.load())
    {
        movesSeen = moves;

        if (const auto fromElsewhere = lastBypassFromElsewhere.load(); isBypassed() != fromElsewhere)
            storeBypassByCompare (fromElsewhere);
    }
}

void CorvelProcessor::storeBypassByCompare (bool on)
{
    const juce::ScopedValueSetter<bool> byCompare (bypassSetByCompare, true);
    bypassValueByCompare = on;
    bypassParameter->beginChangeGesture();
    bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    bypassParameter->endChangeGesture();
}
} // namespace corvel
