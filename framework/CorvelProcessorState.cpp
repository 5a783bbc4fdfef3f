// The host state blob of CorvelProcessor: the parameter tree with the A/B store, versioned.

#include "framework/CorvelProcessor.h"

#include "framework/SafeXml.h"
#include "framework/Snapshots.h"

#include <map>

namespace corvel
{
namespace
{
    constexpr int currentStateVersion = 1;

    /** The library keeps "PARAM" children in the order of its ID table; a saved state lists them in
        the host's parameter order, so that the blob reads like the plug-in's parameter list. */
    void sortIntoParameterOrder (juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& order)
    {
        struct ByParameterIndex
        {
            std::map<juce::String, int> indices;
            int unknown = 0;

            int indexOf (const juce::ValueTree& child) const
            {
                const auto found = indices.find (child.getProperty (ids::id).toString());
                return found != indices.end() ? found->second : unknown;
            }

            int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
            {
                return indexOf (a) - indexOf (b);
            }
        };

        ByParameterIndex comparator;
        comparator.unknown = order.size();

        for (int i = 0; i < order.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (order[i]))
                comparator.indices[ranged->paramID] = i;

        tree.sort (comparator, nullptr, true);
    }

    /** Gives every ranged parameter a usable "PARAM" child: a missing one, or one whose value is not
        a finite number, gets the parameter's default. */
    void completeParameters (juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& all)
    {
        for (auto* parameter : all)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (ranged == nullptr)
                continue;

            const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
            auto node = tree.getChildWithProperty (ids::id, ranged->paramID);

            if (! node.isValid())
            {
                node = juce::ValueTree { ids::param };
                node.setProperty (ids::id, ranged->paramID, nullptr);
                node.setProperty (ids::value, defaultValue, nullptr);
                tree.appendChild (node, nullptr);
            }
            else if (! readStoredValue (node.getProperty (ids::value)))
            {
                node.setProperty (ids::value, defaultValue, nullptr);
            }
        }
    }
} // namespace

// The host calls both with nothing around them that expects an exception: one leaving here would
// end the host with the project it saves or opens. The blob is built aside and handed over at the
// end, and a damaged state is read completely before anything live changes, so a failure at any
// point leaves the block or the state as they were.
void CorvelProcessor::getStateInformation (juce::MemoryBlock& destData)
try
{
    auto saved = parameters.copyState();
    sortIntoParameterOrder (saved, getParameters());
    autoRelease::writeInto (parameters, saved);

    saved.appendChild (abCompare.createStateNode(), nullptr);
    saved.setProperty (ids::stateVersion, currentStateVersion, nullptr);
    saved.setProperty (ids::savedBy, ids::writerVersion, nullptr);

    if (const auto xml = saved.createXml())
    {
        juce::MemoryBlock blob;
        copyXmlToBinary (*xml, blob);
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

    auto tree = SafeXml::toValueTree (*xml);

    if (! tree.isValid())
        return;

    // A version below 0 is damage, not history: it is read as 0 so the upgrade loop stays short.
    const auto savedVersion = juce::jmax (0, static_cast<int> (tree.getProperty (ids::stateVersion, 0)));

    for (auto version = savedVersion; version < currentStateVersion; ++version)
        upgradeState (tree, version);

    completeParameters (tree, getParameters());

    autoRelease::applyToLoadedTree (parameters, tree);

    tree.removeProperty (ids::stateVersion, nullptr);
    tree.removeProperty (ids::savedBy, nullptr);

    auto abNode = tree.getChildWithName (ids::abCompare);
    tree.removeChild (abNode, nullptr);

    // The parameter state has no undo manager of its own (see the constructor), so the history is
    // cleared here: undo must never step back into the project that was open before.
    parameters.replaceState (tree);
    undoManager.clearUndoHistory();

    abCompare.restore (abNode);
    presetManager.stateRestored();
}
catch (...)
{
}
} // namespace corvel
