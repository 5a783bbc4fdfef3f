/*
 * Implements the scoped transaction: the listener always hears first, and only when an undo
 * manager exists does a named transaction begin, with the listener held until destruction.
 */
#include "framework/state/ScopedUndoTransaction.h"

namespace corvel
{
ScopedUndoTransaction::ScopedUndoTransaction (SettingsReplacementListener* listener,
                                              juce::UndoManager* undoManager,
                                              const juce::String& name)
{
    if (listener != nullptr)
        listener->settingsReplacementBegins();

    // Here holder stays null, so the destructor releases nothing.
    if (undoManager == nullptr)
        return;

    undoManager->beginNewTransaction (name);

    if (listener != nullptr)
    {
        holder = listener;
        holder->holdUndoTransaction();
    }
}

ScopedUndoTransaction::~ScopedUndoTransaction()
{
    if (holder != nullptr)
        holder->releaseUndoTransaction();
}
} // namespace corvel
