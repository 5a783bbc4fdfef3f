#pragma once

#include "framework/processor/CorvelProcessor.h"

namespace corvel::test
{
/** The framework's test product: an integer delay with a settable latency and a gain.

    "delay" (0..4096 samples) is both the processing and the latency it reports; "gain" is in dB.
    It exercises everything host-facing that the framework owns before any real product exists.
*/
class TestProduct : public CorvelProcessor
{
public:
    static constexpr int maxDelay = 4096;

    explicit TestProduct (Options options = {});

    juce::AudioProcessorEditor* createEditor() override;

    void prepareDsp (double newSampleRate, int maxBlockSize) override;
    void processDsp (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) override;
    void resetDsp() override;
    int currentLatencySamples() const override;

    /** Counters the tests read to see when the framework called the hooks. */
    int prepareCalls = 0, resetCalls = 0, processCalls = 0;
    bool lastProcessWasFirstBlock = false;

    /** Set by a test: the next processed block's first sample comes out as NaN, once. */
    bool emitOneNaN = false;

private:
    juce::AudioParameterInt* delayParameter = nullptr;
    juce::AudioParameterFloat* gainParameter = nullptr;
    juce::AudioBuffer<float> ring;
    int writePosition = 0;
    int activeDelay = 0;
};
} // namespace corvel::test
