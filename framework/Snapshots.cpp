/*
 * Copies the values of the preset parameters into a snapshot tree and back, resets them to their
 * defaults, and keeps a few global parameters across a load. A snapshot is an ids::snapshot tree
 * with one ids::param child per ranged parameter except bypass, each holding its id and its value
 * in the parameter's own units, not normalised. The autoRelease helpers keep "autoRelease" in step
 * with "release" at its minimum, both when a snapshot is written and after one is applied.
 * ScopedUndoTransaction opens one undo transaction and counts itself on the processor while it
 * lives.
 */
#include "framework/Snapshots.h"

#include "framework/CorvelIds.h"
#include "framework/CorvelProcessor.h"

#include <cmath>

namespace corvel
{
namespace
{
    // Below this a normalised difference is rounding noise: setting it would only notify the host
    // and add an undo step for nothing.
    constexpr float unchangedTolerance = 1.0e-7f;

    // "release" at or below this normalised value is its minimum, which means automatic release.
    constexpr float releaseMinimumTolerance = 1.0e-4f;

    const juce::String releaseId { "release" };
    const juce::String autoReleaseId { "autoRelease" };

    // Products of the family whose "mix" belongs to the user's session rather than to a preset.
    // This product is not one of them.
    const juce::StringArray productsKeepingMix {};

    // Visits every ranged parameter except bypass, in the processor's order; capture and reset
    // both use it, so they cover the same set.
    template <typename Visitor>
    void forEachPresetParameter (juce::AudioProcessorValueTreeState& state, Visitor&& visit)
    {
        for (auto* parameter : state.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->paramID != ids::bypass)
                    visit (*ranged);
    }

    /** Optional sign, digits with at most one decimal point (at least one digit), optional exponent. */
    bool isWholeNumber (const juce::String& text)
    {
        // Walks the text once; "-.5", "5." and "1.5e-3" pass, while ".", "1e" and "12abc" fail.
        auto p = text.getCharPointer();
        const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

        if (*p == '+' || *p == '-')
            ++p;

        auto digits = 0;

        while (isDigit (*p)) { ++p; ++digits; }

        if (*p == '.')
        {
            ++p;
            while (isDigit (*p)) { ++p; ++digits; }
        }

        // Digits on either side of the point count, so only a text with no digit at all fails
        // here.
        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            // An exponent mark needs at least one digit after its optional sign: "1e+" fails.
            if (! isDigit (*p))
                return false;

            while (isDigit (*p))
                ++p;
        }

        // Anything left before the end of the text fails it, so "12abc" stops here with p on 'a'.
        return p.isEmpty();
    }

    // The round trip through the parameter's own units puts the default on a value its range can
    // hold, so a parameter already at its default compares equal within unchangedTolerance and is
    // left alone.
    float snappedDefault (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.getDefaultValue()));
    }
} // namespace

//==============================================================================
juce::RangedAudioParameter* findRangedParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Null for an id the state does not know.
    return state.getParameter (id);
}

// A stored value in the parameter's own units; bools and numbers pass, while a missing property,
// an object or an array gives nothing.
std::optional<float> readStoredValue (const juce::var& stored)
{
    if (stored.isVoid() || stored.isUndefined() || stored.isObject() || stored.isArray())
        return std::nullopt;

    // XML gives every attribute as text, and the library's conversion reads any leading number and
    // ignores the rest ("x1" would read as 0): only a text that is one number as a whole is a value.
    if (stored.isString() && ! isWholeNumber (stored.toString().trim()))
        return std::nullopt;

    // Only a number, a bool or a whole-number text reaches this conversion.
    const auto value = static_cast<double> (stored);
    const auto asFloat = static_cast<float> (value);

    // A value can be finite as a double and not as a float: "1e39" reads fine but becomes infinity
    // as a float, so it is refused.
    if (! std::isfinite (value) || ! std::isfinite (asFloat))
        return std::nullopt;

    return asFloat;
}

// Each change is wrapped in its own begin and end gesture so the host sees one complete edit; a
// difference below unchangedTolerance is skipped.
void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    if (std::abs (normalisedValue - parameter.getValue()) < unchangedTolerance)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

//==============================================================================
namespace autoRelease
{
    // Overwrites the captured autoRelease value with one derived from release: 1 when release sits
    // at its minimum, else 0. Nothing happens unless both parameters exist and the tree has an
    // autoRelease node.
    void writeInto (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
    {
        auto* release = findRangedParameter (state, releaseId);
        auto* automatic = findRangedParameter (state, autoReleaseId);

        if (release == nullptr || automatic == nullptr)
            return;

        auto node = tree.getChildWithProperty (ids::id, autoReleaseId);

        if (node.isValid())
            node.setProperty (ids::value, release->getValue() <= releaseMinimumTolerance ? 1.0 : 0.0, nullptr);
    }

    // When a loaded tree asks for automatic release (stored value 0.5 or more) but stores a
    // release above its minimum, the release node is rewritten to the release's minimum in its own
    // units. A missing node reads as void, gives no value, and leaves the tree unchanged.
    void applyToLoadedTree (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
    {
        auto* release = findRangedParameter (state, releaseId);

        if (release == nullptr || findRangedParameter (state, autoReleaseId) == nullptr)
            return;

        auto releaseNode = tree.getChildWithProperty (ids::id, releaseId);
        const auto autoNode = tree.getChildWithProperty (ids::id, autoReleaseId);
        const auto releaseValue = readStoredValue (releaseNode.getProperty (ids::value));
        const auto autoValue = readStoredValue (autoNode.getProperty (ids::value));

        if (releaseValue && autoValue && *autoValue >= 0.5f
            && release->convertTo0to1 (*releaseValue) > releaseMinimumTolerance)
        {
            releaseNode.setProperty (ids::value, release->convertFrom0to1 (0.0f), nullptr);
        }
    }

    // The same rule on the live parameters: automatic is on while release is still above its
    // minimum.
    bool releaseNeedsMinimum (juce::AudioProcessorValueTreeState& state)
    {
        auto* release = findRangedParameter (state, releaseId);
        auto* automatic = findRangedParameter (state, autoReleaseId);

        return release != nullptr && automatic != nullptr
               && automatic->getValue() >= 0.5f && release->getValue() > releaseMinimumTolerance;
    }
} // namespace autoRelease

//==============================================================================
juce::ValueTree captureSnapshot (juce::AudioProcessorValueTreeState& state)
{
    // Each value is stored through convertFrom0to1, in the parameter's own units, which
    // applySnapshot converts back.
    juce::ValueTree snapshot { ids::snapshot };

    forEachPresetParameter (state, [&] (juce::RangedAudioParameter& parameter)
    {
        juce::ValueTree node { ids::param };
        node.setProperty (ids::id, parameter.paramID, nullptr);
        node.setProperty (ids::value, parameter.convertFrom0to1 (parameter.getValue()), nullptr);
        snapshot.appendChild (node, nullptr);
    });

    autoRelease::writeInto (state, snapshot);
    return snapshot;
}

// Children are applied in tree order; an unknown id or a value that is not one whole number is
// skipped without stopping the rest.
void applySnapshot (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& snapshot)
{
    for (const auto& child : snapshot)
    {
        const auto id = child.getProperty (ids::id).toString();

        if (id == ids::bypass)
            continue;

        auto* parameter = findRangedParameter (state, id);
        const auto stored = readStoredValue (child.getProperty (ids::value));

        if (parameter == nullptr || ! stored)
            continue;

        setWithGesture (*parameter, parameter->convertTo0to1 (*stored));
    }

    // Checked after every child is applied, because release and autoRelease can come in either
    // order. A true result means release exists, so the lookup below finds it.
    if (autoRelease::releaseNeedsMinimum (state))
        setWithGesture (*findRangedParameter (state, releaseId), 0.0f);
}

// Each parameter moves to its snapped default through setWithGesture, so one already there is not
// touched.
void resetParametersToDefaults (juce::AudioProcessorValueTreeState& state)
{
    forEachPresetParameter (state, [] (juce::RangedAudioParameter& parameter)
    {
        setWithGesture (parameter, snappedDefault (parameter));
    });
}

// Records the normalised values of autoGain and levelMatch where they exist; mix is added only
// when includeMix is set and shortName is in productsKeepingMix.
std::vector<KeptParameter> captureGlobalParameters (juce::AudioProcessorValueTreeState& state,
                                                    const juce::String& shortName,
                                                    bool includeMix)
{
    std::vector<KeptParameter> kept;

    const auto keep = [&] (const juce::String& id)
    {
        if (auto* parameter = findRangedParameter (state, id))
            kept.push_back ({ parameter, parameter->getValue() });
    };

    keep ("autoGain");
    keep ("levelMatch");

    if (includeMix && productsKeepingMix.contains (shortName))
        keep ("mix");

    return kept;
}

// Puts back only the values that changed, compared exactly and without a gesture, unlike
// setWithGesture.
void restoreKeptParameters (const std::vector<KeptParameter>& kept)
{
    for (const auto& entry : kept)
        if (entry.parameter->getValue() != entry.normalisedValue)
            entry.parameter->setValueNotifyingHost (entry.normalisedValue);
}

//==============================================================================
ScopedUndoTransaction::ScopedUndoTransaction (juce::AudioProcessorValueTreeState& state,
                                              juce::UndoManager* undoManager,
                                              const juce::String& name)
{
    // The compare is told that settings are being replaced even when there is no undo manager.
    auto* processor = dynamic_cast<CorvelProcessor*> (&state.processor);

    // The settings a bypass compare was comparing are being replaced.
    if (processor != nullptr)
        processor->settingsReplacementBegins();

    if (undoManager == nullptr)
        return;

    undoManager->beginNewTransaction (name);

    // The processor's count goes up only when a transaction was opened and the processor is a
    // CorvelProcessor; heldTransactions records which counter to give back.
    if (processor != nullptr)
    {
        heldTransactions = &processor->heldUndoTransactions;
        ++*heldTransactions;
    }
}

// Lowers only the counter that this object raised.
ScopedUndoTransaction::~ScopedUndoTransaction()
{
    if (heldTransactions != nullptr)
        --*heldTransactions;
}
} // namespace corvel
