#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace corvel
{
/** What the owner of the settings hears when they are replaced as a whole (a preset load, the default
    or init load, an A/B switch). The processor implements it; the preset manager and the A/B store are
    handed it, and ScopedUndoTransaction calls it.
*/
class SettingsReplacementListener
{
public:
    virtual ~SettingsReplacementListener() = default;

    /** The settings a bypass compare was comparing are about to be replaced. */
    virtual void settingsReplacementBegins() = 0;

    /** From this call until the matching releaseUndoTransaction(), parameter gestures join the undo
        transaction already begun instead of each beginning one. Holds nest. Message thread only. */
    virtual void holdUndoTransaction() = 0;
    virtual void releaseUndoTransaction() = 0;
};

//==============================================================================
/** Begins a named undo transaction that every parameter gesture made while this object lives joins,
    so a preset load or an A/B switch is one undo step however many parameters it moves. Since the
    settings are being replaced as a whole, it also tells the listener, which ends the processor's
    bypass compare.

    Without this, the processor's gesture listener would begin a fresh, unnamed transaction at each
    parameter's gesture. Without an undo manager it only tells the listener; either may be null.
*/
class ScopedUndoTransaction
{
public:
    ScopedUndoTransaction (SettingsReplacementListener* listener, juce::UndoManager* undoManager,
                           const juce::String& name);
    ~ScopedUndoTransaction();

private:
    SettingsReplacementListener* holder = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedUndoTransaction)
};
} // namespace corvel
