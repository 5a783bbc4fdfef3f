// The host state blob of CorvelProcessor: the parameter tree with the A/B store, versioned.

#include "framework/processor/CorvelProcessor.h"

#include "framework/files/SafeXml.h"
#include "framework/state/Snapshots.h"

#include <cmath>
#include <optional>

namespace corvel
{
namespace
{
    constexpr int currentStateVersion = 1;

    // The A/B node's active slot, 0 or 1 (see ABCompare::makeStateNode).
    const juce::Identifier abActiveSlot { "active" };

    using Parameters = juce::Array<juce::AudioProcessorParameter*>;

    // A scale or a finish is a small number; anything far beyond is damage, and would not even
    // fit the integer a finish is read as.
    constexpr float maxStoredNumber = 1.0e6f;

    std::optional<double> readStoredNumber (const juce::var& stored)
    {
        if (const auto value = readStoredValue (stored); value.has_value() && std::abs (*value) <= maxStoredNumber)
            return static_cast<double> (*value);

        return std::nullopt;
    }

    /** A stored whole number read as the library would (the fraction dropped) but without its
        integer overflow, limited to `lowest` ... `highest`; `otherwise` when it is not a number. */
    int readStoredInteger (const juce::var& stored, int lowest, int highest, int otherwise)
    {
        if (const auto value = readStoredValue (stored))
            return static_cast<int> (juce::jlimit (static_cast<float> (lowest), static_cast<float> (highest), *value));

        return otherwise;
    }

    /** The root properties other code keeps in the state, each only when it holds what that code
        reads: the preset name (limited as a file name is), the list it came from and the two numbers. */
    void copyRootProperties (const juce::ValueTree& from, juce::ValueTree& to)
    {
        if (from.hasProperty (ids::presetName))
        {
            const auto name = from.getProperty (ids::presetName).toString();
            to.setProperty (ids::presetName, name.substring (0, PresetManager::maxNameCharacters), nullptr);
        }

        if (const auto origin = from.getProperty (ids::presetOrigin).toString(); PresetManager::isPresetOrigin (origin))
            to.setProperty (ids::presetOrigin, origin, nullptr);

        for (const auto& number : { ids::uiScale, ids::surfaceFinish })
            if (const auto value = readStoredNumber (from.getProperty (number)))
                to.setProperty (number, *value, nullptr);
    }

    juce::ValueTree parameterNode (const juce::String& id, double value)
    {
        juce::ValueTree node { ids::param };
        node.setProperty (ids::id, id, nullptr);
        node.setProperty (ids::value, value, nullptr);
        return node;
    }

    /** The value of the first "PARAM" child naming a parameter, when it is a finite number. */
    std::optional<float> findStoredValue (const juce::ValueTree& tree, const juce::String& id)
    {
        for (const auto& child : tree)
            if (child.hasType (ids::param) && child.getProperty (ids::id).toString() == id)
                return readStoredValue (child.getProperty (ids::value));

        return std::nullopt;
    }

    /** A slot's snapshot with only what applying it would use: the first "PARAM" of each ranged
        parameter except "bypass" whose value is a finite number, in the host's parameter order. */
    juce::ValueTree rebuiltSnapshot (const juce::ValueTree& snapshot, const Parameters& all)
    {
        juce::ValueTree rebuilt { ids::snapshot };

        for (auto* parameter : all)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr || ranged->paramID == ids::bypass)
                continue;

            if (const auto value = findStoredValue (snapshot, ranged->paramID))
                rebuilt.appendChild (parameterNode (ranged->paramID, *value), nullptr);
        }

        return rebuilt;
    }

    /** The first "AB_COMPARE" node: its active slot and, when its first child is a snapshot, that slot. */
    juce::ValueTree rebuiltAbNode (const juce::ValueTree& tree, const Parameters& all)
    {
        const auto node = tree.getChildWithName (ids::abCompare);

        if (! node.isValid())
            return {};

        const auto slot = node.getChild (0);
        const auto inactiveSlot = slot.hasType (ids::snapshot) ? rebuiltSnapshot (slot, all) : juce::ValueTree();
        return ABCompare::makeStateNode (readStoredInteger (node.getProperty (abActiveSlot), 0, 1, 0), inactiveSlot);
    }

    /** The state rebuilt from what the plug-in understands: the known root properties, one "PARAM"
        per ranged parameter in the host's parameter order (its first "PARAM" child's value when
        that is a finite number, else the default) and the A/B node. Everything else is dropped. The
        library binds a parameter to every child carrying its id, whatever its type, the last one
        winning, and keeps whatever else the tree holds to be saved again: only a rebuilt tree plays
        what is saved and saves what it plays. */
    juce::ValueTree rebuiltState (const juce::ValueTree& tree, const Parameters& all)
    {
        juce::ValueTree rebuilt { tree.getType() };
        copyRootProperties (tree, rebuilt);

        for (auto* parameter : all)
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
                const auto value = findStoredValue (tree, ranged->paramID).value_or (defaultValue);
                rebuilt.appendChild (parameterNode (ranged->paramID, value), nullptr);
            }
        }

        if (auto abNode = rebuiltAbNode (tree, all); abNode.isValid())
            rebuilt.appendChild (abNode, nullptr);

        return rebuilt;
    }
} // namespace

// The host calls both with nothing around them that expects an exception: one leaving here would
// end the host with the project it saves or opens. The blob is built aside and handed over at the
// end, and a damaged state is read completely before anything live changes, so a failure at any
// point leaves the block or the state as they were.
void CorvelProcessor::getStateInformation (juce::MemoryBlock& destData)
try
{
    // The same rebuild as a load: whatever the live tree came to hold, the blob holds only what a
    // load reads back, so every state written loads again.
    auto saved = rebuiltState (parameters.copyState(), getParameters());
    autoRelease::writeInto (parameters, saved);

    // A compare's flips are listening, not a setting: the project keeps the bypass the user set,
    // which a reopened project could not otherwise undo.
    if (auto bypass = saved.getChildWithProperty (ids::id, ids::bypass); bypass.isValid())
        bypass.setProperty (ids::value, compare.usersBypass ([this] { return isBypassed(); }) ? 1.0 : 0.0, nullptr);

    saved.appendChild (abCompare.createStateNode(), nullptr);
    saved.setProperty (ids::stateVersion, currentStateVersion, nullptr);
    saved.setProperty (ids::savedBy, ids::writerVersion, nullptr);

    if (const auto xml = saved.createXml())
    {
        auto blob = SafeXml::makeStateBlob (*xml);
        destData.swapWith (blob);
    }
}
catch (...)
{
}

void CorvelProcessor::setStateInformation (const void* data, int sizeInBytes)
try
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = SafeXml::parseStateBlob (data, sizeInBytes);

    // The library's tag comparison ignores letter case; a root that differs only in case is some
    // other document and must not rename the live tree.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return;

    auto raw = SafeXml::toValueTree (*xml);

    if (! raw.isValid())
        return;

    // A version below 0 is damage, not history: it is read as 0 so the upgrade loop stays short;
    // one above the current needs no upgrade.
    const auto savedVersion = readStoredInteger (raw.getProperty (ids::stateVersion), 0, currentStateVersion, 0);

    for (auto version = savedVersion; version < currentStateVersion; ++version)
        upgradeState (raw, version);

    // Rebuilt after the upgrade, which may rename what an older version stored. The version and
    // the writer's name are left behind with everything else the rebuild does not take.
    auto tree = rebuiltState (raw, getParameters());
    autoRelease::applyToLoadedTree (parameters, tree);

    auto abNode = tree.getChildWithName (ids::abCompare);
    tree.removeChild (abNode, nullptr);

    // The parameter state has no undo manager of its own (see the constructor), so the history is
    // cleared here: undo must never step back into the project that was open before.
    stateRestoreBegins(); // a bypass compare ends; the state brings its own bypass
    parameters.replaceState (tree);
    undoManager.clearUndoHistory();

    abCompare.restore (abNode);
    presetManager.stateRestored();
}
catch (...)
{
}
} // namespace corvel
