#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace corvel
{
/** A parameter that a preset load keeps at the value it had before the load. */
struct KeptParameter
{
    juce::RangedAudioParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
};

/** The current value of every ranged parameter except "bypass", as a "SNAPSHOT" tree of "PARAM"
    children (id, value in real units) in the processor's parameter order. */
juce::ValueTree captureSnapshot (juce::AudioProcessorValueTreeState& state);

/** Sets the parameters a snapshot mentions, each inside its own change gesture so the host and the
    undo history see an ordinary edit. Values within 1e-7 (normalised) of the current one are left
    alone, so applying an equal snapshot notifies nothing; unmentioned parameters keep their values. */
void applySnapshot (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& snapshot);

/** Every ranged parameter except "bypass" to its default, inside change gestures. */
void resetParametersToDefaults (juce::AudioProcessorValueTreeState& state);

/** The parameters a preset load must not change in this product family, with their current values. */
std::vector<KeptParameter> captureGlobalParameters (juce::AudioProcessorValueTreeState& state,
                                                    const juce::String& shortName,
                                                    bool includeMix);

/** Puts kept parameters back where a load moved them, notifying the host without a gesture. */
void restoreKeptParameters (const std::vector<KeptParameter>& kept);

//==============================================================================
/** The ranged parameter with this ID, or nullptr. */
juce::RangedAudioParameter* findRangedParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id);

/** A stored "value" that can be used: present, a number, and within a float's range; a text
    counts only when the whole of it (blanks around it aside) is one plain decimal number of at
    most 64 characters with an exponent of at most four digits. Anything else counts as missing,
    so a corrupt file or blob can never push NaN, infinity or a misread number into a parameter. */
std::optional<float> readStoredValue (const juce::var& stored);

/** Sets a normalised value inside a change gesture, unless it is within 1e-7 of the current one. */
void setWithGesture (juce::RangedAudioParameter& parameter, float normalisedValue);

//==============================================================================
/** In products with "release" and "autoRelease", automatic release is stored as release at its
    minimum. These helpers keep that rule in one place for the state, the snapshots and the loads. */
namespace autoRelease
{
    /** Sets the "autoRelease" PARAM child of a saved tree from the live "release" value. */
    void writeInto (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

    /** In a tree being loaded: "release" goes to its minimum where "autoRelease" is on. */
    void applyToLoadedTree (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

    /** True when "autoRelease" is on while "release" is above its minimum. */
    bool releaseNeedsMinimum (juce::AudioProcessorValueTreeState& state);
}
} // namespace corvel
