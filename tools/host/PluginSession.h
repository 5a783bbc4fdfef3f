#pragma once

#include "HostOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel::host
{
/** One plug-in loaded from a VST3 bundle, with the questions a host asks of it. Every
    failure is thrown as a HostError with a message fit for the caller. */
class PluginSession
{
public:
    PluginSession (const juce::File& bundle, double sampleRate, int maximumBlockSize);
    ~PluginSession();

    juce::AudioPluginInstance& plugin() noexcept { return *instance; }
    double getSampleRate() const noexcept { return sampleRate; }

    juce::var describeIdentity() const;
    juce::var describeBuses() const;
    /** Which main input/output pairs the plug-in accepts; the instance must not be prepared. */
    juce::var describeLayouts() const;
    juce::var describeParameters (const std::vector<double>& textPoints) const;
    /** Prepares once to read latency and tail as a host sees them after activation. */
    juce::var describeLatency();

    int getBypassParameterIndex() const;

    /** Applies "mono", "stereo", "mono-stereo" or "stereo-mono" to the main buses. */
    void applyLayout (const juce::String& name);

    /** Finds a parameter by index, name (case-insensitive) or VST3 parameter ID. */
    juce::AudioProcessorParameter& findParameter (const juce::String& key) const;
    juce::var assign (const ParameterAssignment& assignment);
    void switchBypassOn();

    juce::MemoryBlock saveState();
    void loadState (const juce::MemoryBlock& state);
    /** Saves the state, destroys the instance and restores the state into a fresh one. */
    void reinstantiate();

private:
    void createInstance();

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    double sampleRate;
    int maximumBlockSize;
    juce::String layoutName;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** The JSON form of a parameter's identity used in every report that names one. */
juce::var describeParameterBrief (const juce::AudioProcessorParameter& parameter);
}
