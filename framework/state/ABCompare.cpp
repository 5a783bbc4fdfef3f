#include "framework/state/ABCompare.h"

#include "framework/state/CorvelIds.h"
#include "framework/state/Snapshots.h"

#include <cmath>

namespace corvel
{
namespace
{
    const juce::Identifier activeProperty { "active" };

    int clampSlot (int slot) { return juce::jlimit (0, 1, slot); }

    constexpr float unchangedTolerance = 1.0e-7f;

    /** Sets the parameters to a slot's snapshot without change gestures, so nothing is recorded:
        used while the undo manager is itself undoing or redoing a switch. */
    void applyWithoutRecording (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& snapshot)
    {
        for (const auto& child : snapshot)
        {
            const auto id = child.getProperty (ids::id).toString();
            auto* parameter = id != ids::bypass ? findRangedParameter (state, id) : nullptr;
            const auto stored = readStoredValue (child.getProperty (ids::value));

            if (parameter == nullptr || ! stored)
                continue;

            const auto normalised = parameter->convertTo0to1 (*stored);

            if (std::abs (normalised - parameter->getValue()) >= unchangedTolerance)
                parameter->setValueNotifyingHost (normalised);
        }

        if (autoRelease::releaseNeedsMinimum (state))
            findRangedParameter (state, "release")->setValueNotifyingHost (0.0f);
    }
} // namespace

/** The first step of a switch: the outgoing slot keeps the current settings. Undone last, after
    the parameters are back, it gives the parameters the slot's contents as they stand then, so a
    copy made into that slot after the switch is what undo returns to, not lost. */
class ABCompare::LeaveSlotAction : public juce::UndoableAction
{
public:
    LeaveSlotAction (ABCompare& ownerIn, int slotIn) : owner (ownerIn), slot (slotIn) {}

    bool perform() override { owner.storeCurrentSettings (slot); return true; }
    bool undo() override    { applyWithoutRecording (owner.state, owner.getSlot (slot)); return true; }

private:
    ABCompare& owner;
    const int slot;
};

/** The last step of a switch: the incoming slot becomes active. Undone first, while the
    parameters still hold its settings, it stores them in that slot and makes the other slot
    active again; every other slot content stays as it is. */
class ABCompare::EnterSlotAction : public juce::UndoableAction
{
public:
    EnterSlotAction (ABCompare& ownerIn, int fromIn, int toIn) : owner (ownerIn), from (fromIn), to (toIn) {}

    bool perform() override
    {
        owner.setActive (to);
        applyWithoutRecording (owner.state, owner.getSlot (to));
        return true;
    }

    bool undo() override
    {
        owner.storeCurrentSettings (to);
        owner.setActive (from);
        return true;
    }

private:
    ABCompare& owner;
    const int from, to;
};

ABCompare::ABCompare (juce::AudioProcessorValueTreeState& stateIn, juce::UndoManager* undoManagerIn,
                      SettingsReplacementListener* listenerIn)
    : state (stateIn), undoManager (undoManagerIn), listener (listenerIn)
{
}

void ABCompare::select (int slot)
{
    const auto target = clampSlot (slot);
    const auto from = getActive();

    if (target == from)
        return;

    {
        const ScopedUndoTransaction transaction (listener, undoManager, "A/B switch");

        if (undoManager != nullptr)
            undoManager->perform (new LeaveSlotAction (*this, from));
        else
            storeCurrentSettings (from);

        juce::ValueTree targetTree;

        {
            const juce::ScopedLock scope (lock);

            // Switching to a slot never used before changes nothing audible: it starts as a copy.
            if (! slots[target].isValid())
                slots[target] = slots[from].createCopy();

            targetTree = slots[target];
        }

        applySnapshot (state, targetTree);

        if (undoManager != nullptr)
            undoManager->perform (new EnterSlotAction (*this, from, target));
        else
            setActive (target);
    }

    sendChangeMessage();
}

void ABCompare::copyToOther()
{
    auto snapshot = captureSnapshot (state);

    {
        const juce::ScopedLock scope (lock);
        slots[1 - active] = std::move (snapshot);
    }

    sendChangeMessage();
}

void ABCompare::restore (const juce::ValueTree& node)
{
    {
        const juce::ScopedLock scope (lock);
        slots[0] = {};
        slots[1] = {};
        active = 0;

        if (node.hasType (ids::abCompare))
        {
            active = activeSlotOf (node);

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
    return makeStateNode (active, slots[1 - active]);
}

juce::ValueTree ABCompare::makeStateNode (int activeSlot, const juce::ValueTree& inactiveSlot)
{
    juce::ValueTree node { ids::abCompare };
    node.setProperty (activeProperty, clampSlot (activeSlot), nullptr);

    if (inactiveSlot.isValid())
        node.appendChild (inactiveSlot.createCopy(), nullptr);

    return node;
}

int ABCompare::activeSlotOf (const juce::ValueTree& node)
{
    return clampSlot (static_cast<int> (node.getProperty (activeProperty, 0)));
}

juce::ValueTree ABCompare::getSlot (int slot) const
{
    const juce::ScopedLock scope (lock);
    return slots[clampSlot (slot)].createCopy();
}

void ABCompare::storeCurrentSettings (int slot)
{
    auto snapshot = captureSnapshot (state);
    const juce::ScopedLock scope (lock);
    slots[slot] = std::move (snapshot);
}

void ABCompare::setActive (int slot)
{
    {
        const juce::ScopedLock scope (lock);
        active = slot;
    }

    sendChangeMessage();
}
} // namespace corvel
