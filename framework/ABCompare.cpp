/*
 * Keeps two parameter snapshots, A and B, and an active index, all under `lock`. Switching stores
 * the live state in the active slot, applies the other slot inside one undo transaction, and
 * records a SwitchAction so undo puts back both slots and the index together. Only the inactive
 * slot is saved and restored, because the active slot's contents are the live parameters written
 * beside this node. Every change ends with a change message.
 */
#include "framework/ABCompare.h"

#include "framework/CorvelIds.h"
#include "framework/Snapshots.h"

namespace corvel
{
namespace
{
    const juce::Identifier activeProperty { "active" };

    // Any index outside 0..1 is pulled to the nearer end: 5 becomes 1, and -3 becomes 0.
    int clampSlot (int slot) { return juce::jlimit (0, 1, slot); }
} // namespace

/** Carries the slots and the active index through undo and redo of a switch, so that undoing it
    gives back the slot the parameters belong to instead of leaving them filed under the other one. */
class ABCompare::SwitchAction : public juce::UndoableAction
{
public:
    SwitchAction (ABCompare& ownerIn, Contents beforeIn, Contents afterIn)
        : owner (ownerIn), before (std::move (beforeIn)), after (std::move (afterIn)) {}

    bool perform() override { owner.putContents (after); return true; }
    bool undo() override    { owner.putContents (before); return true; }

private:
    ABCompare& owner;
    Contents before, after;
};

ABCompare::ABCompare (juce::AudioProcessorValueTreeState& stateIn, juce::UndoManager* undoManagerIn)
    : state (stateIn), undoManager (undoManagerIn)
{
}

void ABCompare::select (int slot)
{
    const auto target = clampSlot (slot);
    // This is taken before the live state is captured, so undo restores the slots and the index
    // exactly as they were before this call.
    const auto before = takeContents();

    // Selecting the slot that is already active does nothing: no capture, no undo step and no
    // change message.
    if (target == before.active)
        return;

    juce::ValueTree targetTree;

    {
        const juce::ScopedLock scope (lock);
        slots[active] = captureSnapshot (state);

        // Switching to a slot never used before changes nothing audible: it starts as a copy.
        if (! slots[target].isValid())
            slots[target] = slots[active].createCopy();

        // The handle is taken under the lock so that the snapshot can be applied after the lock is
        // released.
        targetTree = slots[target];
    }

    {
        const ScopedUndoTransaction transaction (state, undoManager, "A/B switch");
        applySnapshot (state, targetTree);

        {
            const juce::ScopedLock scope (lock);
            // The index changes after the snapshot is applied and before the after-contents are
            // taken, so the recorded action holds the new index.
            active = target;
        }

        if (undoManager != nullptr)
            undoManager->perform (new SwitchAction (*this, before, takeContents()));
    }

    sendChangeMessage();
}

void ABCompare::copyToOther()
{
    auto snapshot = captureSnapshot (state);

    {
        const juce::ScopedLock scope (lock);
        // With active always 0 or 1, `1 - active` is the other slot: active 0 writes slot 1.
        slots[1 - active] = std::move (snapshot);
    }

    sendChangeMessage();
}

void ABCompare::restore (const juce::ValueTree& node)
{
    {
        const juce::ScopedLock scope (lock);
        // Both slots are emptied first, so a node of another type, or an invalid one, leaves A
        // active with no stored slots.
        slots[0] = {};
        slots[1] = {};
        active = 0;

        if (node.hasType (ids::abCompare))
        {
            active = clampSlot (static_cast<int> (node.getProperty (activeProperty, 0)));

            // Only the inactive slot comes back; the active one stays empty until the next switch
            // captures the live state into it.
            if (node.getNumChildren() > 0)
                slots[1 - active] = node.getChild (0).createCopy();
        }
    }

    sendChangeMessage();
}

int ABCompare::getActive() const
{
    const juce::ScopedLock scope (lock);
    return active;
}

juce::ValueTree ABCompare::createStateNode() const
{
    const juce::ScopedLock scope (lock);

    juce::ValueTree node { ids::abCompare };
    node.setProperty (activeProperty, active, nullptr);

    if (const auto& inactive = slots[1 - active]; inactive.isValid())
        node.appendChild (inactive.createCopy(), nullptr);

    return node;
}

juce::ValueTree ABCompare::getSlot (int slot) const
{
    const juce::ScopedLock scope (lock);
    // A deep copy is returned, so the caller cannot change the stored slot.
    return slots[clampSlot (slot)].createCopy();
}

ABCompare::Contents ABCompare::takeContents() const
{
    const juce::ScopedLock scope (lock);
    return { { slots[0], slots[1] }, active };
}

void ABCompare::putContents (const Contents& contents)
{
    {
        const juce::ScopedLock scope (lock);
        slots[0] = contents.slots[0];
        slots[1] = contents.slots[1];
        active = contents.active;
    }

    sendChangeMessage();
}
} // namespace corvel
