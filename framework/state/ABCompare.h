#pragma once

#include "framework/state/ScopedUndoTransaction.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel
{
/** Two complete settings slots, A and B, and the copy between them.

    The active slot's settings are simply the current parameters; the other slot holds a snapshot
    (or nothing until it is first used). The host may save the state on another thread, so the
    slots and the active index are only touched under `lock`; parameters are applied outside it.
*/
class ABCompare : public juce::ChangeBroadcaster
{
public:
    /** `undoManager` receives the "A/B switch" transactions and `listener` hears each switch begin
        (see ScopedUndoTransaction); either may be null. */
    ABCompare (juce::AudioProcessorValueTreeState& state, juce::UndoManager* undoManager,
               SettingsReplacementListener* listener);

    /** Switches to slot A (0) or B (1); other numbers are clamped. One undo step "A/B switch":
        undoing it makes the other slot active again with that slot's contents as they are then
        (a copy made into it after the switch included), and keeps what the left slot held. */
    void select (int slot);

    /** Copies the current settings into the inactive slot. Parameters do not change. */
    void copyToOther();

    /** Takes the store from a saved state's "AB_COMPARE" node; any other tree empties both slots. */
    void restore (const juce::ValueTree& node);

    /** 0 while A is active, 1 for B. */
    int getActive() const;

    /** The "AB_COMPARE" node of a saved state: the active index and a copy of the inactive slot. */
    juce::ValueTree createStateNode() const;

    /** The "AB_COMPARE" node for an active index and the inactive slot's snapshot (none when invalid). */
    static juce::ValueTree makeStateNode (int activeSlot, const juce::ValueTree& inactiveSlot);

    /** The active index a saved "AB_COMPARE" node gives, clamped to 0 or 1. */
    static int activeSlotOf (const juce::ValueTree& node);

    /** The snapshot a slot holds; invalid while it is empty. Only meaningful for the inactive slot. */
    juce::ValueTree getSlot (int slot) const;

private:
    class LeaveSlotAction;
    class EnterSlotAction;

    void storeCurrentSettings (int slot);
    void setActive (int slot);

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager* undoManager;
    SettingsReplacementListener* listener;
    juce::ValueTree slots[2];
    int active = 0;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
};
} // namespace corvel
