#include "framework/state/Snapshots.h"

#include "framework/state/CorvelIds.h"

#include <charconv>
#include <cmath>
#include <string_view>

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

    template <typename Visitor>
    void forEachPresetParameter (juce::AudioProcessorValueTreeState& state, Visitor&& visit)
    {
        for (auto* parameter : state.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->paramID != ids::bypass)
                    visit (*ranged);
    }

    // Far longer than any number a writer of ours puts down (a double needs 24 characters), and
    // short enough that the text is read in one go; an exponent past four digits overflows any
    // float whatever the digits before it.
    constexpr size_t maxNumberCharacters = 64;
    constexpr int maxExponentDigits = 4;

    bool isAsciiDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    /** Optional sign, digits with at most one decimal point (at least one digit), optional
        exponent of at most maxExponentDigits digits; ASCII only. */
    bool isPlainNumber (std::string_view text) noexcept
    {
        size_t i = 0;
        const auto at = [&] { return i < text.size() ? text[i] : '\0'; };

        if (at() == '+' || at() == '-')
            ++i;

        auto digits = 0;

        while (isAsciiDigit (at())) { ++i; ++digits; }

        if (at() == '.')
        {
            ++i;
            while (isAsciiDigit (at())) { ++i; ++digits; }
        }

        if (digits == 0)
            return false;

        if (at() == 'e' || at() == 'E')
        {
            ++i;

            if (at() == '+' || at() == '-')
                ++i;

            auto exponentDigits = 0;

            while (isAsciiDigit (at())) { ++i; ++exponentDigits; }

            if (exponentDigits == 0 || exponentDigits > maxExponentDigits)
                return false;
        }

        return i == text.size();
    }

    bool isAsciiBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    /** The number a stored text holds as a whole, blanks around it aside. The library's reader is
        not used: it overflows its exponent (1e4294967297 reads as 10) and drops the exponent of a
        number of more than 309 digits. */
    std::optional<double> readNumberText (const juce::String& stored)
    {
        std::string_view text (stored.toRawUTF8(), stored.getNumBytesAsUTF8());

        while (! text.empty() && isAsciiBlank (text.front())) text.remove_prefix (1);
        while (! text.empty() && isAsciiBlank (text.back()))  text.remove_suffix (1);

        if (text.size() > maxNumberCharacters || ! isPlainNumber (text))
            return std::nullopt;

        // The standard reader takes no '+' and is exact and independent of the locale.
        if (text.front() == '+')
            text.remove_prefix (1);

        double value = 0.0;
        const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);

        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;

        return value;
    }

    float snappedDefault (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.getDefaultValue()));
    }
} // namespace

//==============================================================================
juce::RangedAudioParameter* findRangedParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return state.getParameter (id);
}

std::optional<float> readStoredValue (const juce::var& stored)
{
    std::optional<double> value;

    // XML gives every attribute as text; a tree built in memory holds numbers.
    if (stored.isString())
        value = readNumberText (stored.toString());
    else if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
        value = static_cast<double> (stored);

    if (! value.has_value())
        return std::nullopt;

    // Out of a float's range either way counts as missing, like a number too long to read: a value
    // that only rounding to a float turns into infinity or zero is damage, not a setting.
    const auto asFloat = static_cast<float> (*value);

    if (! std::isfinite (*value) || ! std::isfinite (asFloat) || (asFloat == 0.0f && *value != 0.0))
        return std::nullopt;

    return asFloat;
}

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

    if (autoRelease::releaseNeedsMinimum (state))
        setWithGesture (*findRangedParameter (state, releaseId), 0.0f);
}

void resetParametersToDefaults (juce::AudioProcessorValueTreeState& state)
{
    forEachPresetParameter (state, [] (juce::RangedAudioParameter& parameter)
    {
        setWithGesture (parameter, snappedDefault (parameter));
    });
}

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

void restoreKeptParameters (const std::vector<KeptParameter>& kept)
{
    for (const auto& entry : kept)
        if (entry.parameter->getValue() != entry.normalisedValue)
            entry.parameter->setValueNotifyingHost (entry.normalisedValue);
}
} // namespace corvel
