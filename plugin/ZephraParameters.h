#pragma once

#include "plugin/FilterType.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace zephra
{
/** The filter's host parameter IDs, shared by the layout, the presets, the processor and the editor. */
namespace ids
{
extern const juce::String type;
extern const juce::String cutoff;
extern const juce::String resonance;
extern const juce::String drive;
extern const juce::String lfoRate;
extern const juce::String lfoSync;
extern const juce::String lfoNote;
extern const juce::String lfoShape;
extern const juce::String lfoDepth;
extern const juce::String stereoPhase;
extern const juce::String envAmount;
extern const juce::String envAttack;
extern const juce::String envRelease;
extern const juce::String mix;
extern const juce::String output;
} // namespace ids

/** The index meanings of the "lfoShape" choice parameter. */
enum class LfoShape : int
{
    sine     = 0,
    triangle = 1,
    sawUp    = 2,
    sawDown  = 3,
    square   = 4,
    random   = 5
};

inline constexpr int numLfoShapes = 6;


/** One choice of "lfoNote": the synced LFO runs one cycle per `beats` quarter notes. */
struct NoteValue
{
    const char* name;
    double beats;
};

inline constexpr std::array<NoteValue, 19> noteValues {{
    { "1/64", 0.0625 },   { "1/32T", 1.0 / 12.0 }, { "1/32", 0.125 },    { "1/16T", 1.0 / 6.0 },
    { "1/32D", 0.1875 },  { "1/16", 0.25 },        { "1/8T", 1.0 / 3.0 }, { "1/16D", 0.375 },
    { "1/8", 0.5 },       { "1/4T", 2.0 / 3.0 },   { "1/8D", 0.75 },     { "1/4", 1.0 },
    { "1/2T", 4.0 / 3.0 }, { "1/4D", 1.5 },        { "1/2", 2.0 },       { "1/1T", 8.0 / 3.0 },
    { "1/2D", 3.0 },      { "1/1", 4.0 },          { "2/1", 8.0 },
}};

/** Choice texts of "type", "lfoShape" and "lfoNote", in index order. */
juce::StringArray filterTypeNames();
juce::StringArray lfoShapeNames();
juce::StringArray noteNames();

/** The fifteen filter parameters in host order (the framework appends "bypass"). */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace zephra
