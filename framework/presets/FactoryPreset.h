#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace corvel
{
/** One stored parameter value of a factory preset, in real units (Hz, dB, %, ms, choice index). */
struct ParamValue
{
    juce::String id;
    float value = 0.0f;
};

/** A built-in preset. Parameters it does not list take their defaults when it loads. */
struct FactoryPreset
{
    juce::String name;
    juce::String category;      // may be empty; shown as "Factory" then
    std::vector<ParamValue> values;
    juce::String description;
};
} // namespace corvel
