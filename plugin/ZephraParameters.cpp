/*
 * Defines the host parameter IDs and the choice texts, and builds the layout of fifteen parameters
 * that the processor looks up by these same IDs. Each choice text list is returned in index order,
 * so a choice index maps straight onto FilterType, LfoShape or the noteValues table. The note
 * names are read from that table, which keeps the two in step. Ranges, defaults and units come
 * from the framework's parameter helpers.
 */
#include "plugin/ZephraParameters.h"

#include "framework/state/Params.h"

namespace zephra
{
namespace ids
{
const juce::String type { "type" };
const juce::String cutoff { "cutoff" };
const juce::String resonance { "resonance" };
const juce::String drive { "drive" };
const juce::String lfoRate { "lfoRate" };
const juce::String lfoSync { "lfoSync" };
const juce::String lfoNote { "lfoNote" };
const juce::String lfoShape { "lfoShape" };
const juce::String lfoDepth { "lfoDepth" };
const juce::String stereoPhase { "stereoPhase" };
const juce::String envAmount { "envAmount" };
const juce::String envAttack { "envAttack" };
const juce::String envRelease { "envRelease" };
const juce::String mix { "mix" };
const juce::String output { "output" };
} // namespace ids

juce::StringArray filterTypeNames()
{
    // Entries sit in index order: inserting or reordering one shifts the index that every later
    // entry maps to.
    return { "LP 24", "LP 12", "HP 24", "HP 12", "Band", "Notch", "Comb" };
}

juce::StringArray lfoShapeNames()
{
    // Same order as the LfoShape enum, 0 to 5; the processor turns the index into a shape with
    // lfo::toLfoShape.
    return { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Random" };
}

juce::StringArray noteNames()
{
    juce::StringArray names;

    // Names come from noteValues, so choice index i selects noteValues[i].beats in the processor.
    for (const auto& note : noteValues)
        names.add (note.name);

    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace p = corvel::params;
    constexpr int defaultType = toIndex (FilterType::lp12);
    // Index 14 of noteValues is { "1/2", 2.0 }: one LFO cycle per two quarter notes.
    constexpr int defaultNote = 14; // "1/2"

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (p::choice (ids::type, "Type", filterTypeNames(), defaultType));
    // Cutoff defaults to the top of its range, so the default low-pass starts fully open.
    layout.add (p::frequency (ids::cutoff, "Cutoff", 20.0f, 20000.0f, 20000.0f));
    layout.add (p::percent (ids::resonance, "Resonance", 0.0f, 100.0f, 0.0f));
    layout.add (p::decibelAmount (ids::drive, "Drive", 0.0f, 24.0f, 0.0f));
    layout.add (p::frequency (ids::lfoRate, "LFO Rate", 0.01f, 20.0f, 0.5f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::lfoSync, 1 }, "LFO Sync", false));
    layout.add (p::choice (ids::lfoNote, "LFO Note", noteNames(), defaultNote));
    layout.add (p::choice (ids::lfoShape, "LFO Shape", lfoShapeNames(), toIndex (LfoShape::sine)));
    // Depth and envelope amount are signed; the processor maps ±100 % to ±4 octaves of cutoff
    // movement.
    layout.add (p::percent (ids::lfoDepth, "LFO Depth", -100.0f, 100.0f, 0.0f));
    layout.add (p::percent (ids::stereoPhase, "LFO Spread", 0.0f, 100.0f, 0.0f));
    layout.add (p::percent (ids::envAmount, "Env Amount", -100.0f, 100.0f, 0.0f));
    layout.add (p::timeMs (ids::envAttack, "Env Attack", 0.1f, 200.0f, 5.0f));
    layout.add (p::timeMs (ids::envRelease, "Env Release", 5.0f, 2000.0f, 150.0f));
    layout.add (p::percent (ids::mix, "Mix", 0.0f, 100.0f, 100.0f));
    layout.add (p::decibels (ids::output, "Output", -24.0f, 24.0f, 0.0f, 0.0f));
    return layout;
}
} // namespace zephra
