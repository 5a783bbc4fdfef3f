/*
 * A per-channel ring buffer delays the signal by the "delay" parameter's sample count, scales it
 * by "gain" and reports the delay as latency. Counters record each call to the prepare, reset and
 * process hooks.
 */
#include "TestProduct.h"

#include "TestProductEditor.h"

namespace corvel::test
{
namespace
{
    juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "delay", 1 }, "Delay",
                                                                0, TestProduct::maxDelay, 64));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                  juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f));
        return layout;
    }

    std::vector<FactoryPreset> makePresets()
    {
        return {
            { "Short", "Test", { { "delay", 16.0f } }, "A short delay." },
            { "Loud", "", { { "gain", 6.0f } }, "Six decibels up." },
        };
    }
} // namespace

TestProduct::TestProduct (Options options)
    : CorvelProcessor (makeLayout(), "TestProduct", makePresets(), options)
{
    // The ids are the ones makeLayout added, so both casts find parameters of their types.
    delayParameter = dynamic_cast<juce::AudioParameterInt*> (parameters.getParameter ("delay"));
    gainParameter = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter ("gain"));
}

juce::AudioProcessorEditor* TestProduct::createEditor()
{
    return new TestProductEditor (*this);
}

void TestProduct::prepareDsp (double, int)
{
    ++prepareCalls;
    // The ring holds 4097 samples. With a delay of 4096 the read lands one ahead of the write, on
    // the oldest sample, and a single wrap always brings a negative read position back into range.
    ring.setSize (2, maxDelay + 1);
    activeDelay = delayParameter->get();
    setLatency (activeDelay);
}

void TestProduct::resetDsp()
{
    ++resetCalls;
    ring.clear();
    writePosition = 0;
}

int TestProduct::currentLatencySamples() const
{
    // Reads the parameter itself, so the answer can differ from activeDelay until the next block
    // picks up the change.
    return delayParameter->get();
}

void TestProduct::processDsp (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>*)
{
    ++processCalls;
    lastProcessWasFirstBlock = firstBlock;

    // A changed delay is adopted at the start of the block and reported as the new latency.
    if (const auto wanted = delayParameter->get(); wanted != activeDelay)
    {
        activeDelay = wanted;
        setLatency (activeDelay);
    }

    const auto gain = juce::Decibels::decibelsToGain (gainParameter->get());
    const auto ringSize = ring.getNumSamples();
    const auto channels = juce::jmin (main.getNumChannels(), ring.getNumChannels());
    auto position = writePosition;

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = main.getWritePointer (channel);
        auto* store = ring.getWritePointer (channel);
        // Each channel starts from the same position, so all channels advance alike, and where the
        // last one ends is where the next block starts.
        position = writePosition;

        for (int i = 0; i < main.getNumSamples(); ++i)
        {
            store[position] = samples[i];
            // With a ring of 4097, position 10 and delay 64, the read goes to -54 + 4097 = 4043. A
            // delay of 0 returns the sample just stored.
            auto readPosition = position - activeDelay;
            if (readPosition < 0)
                readPosition += ringSize;
            samples[i] = store[readPosition] * gain;
            position = (position + 1) % ringSize;
        }
    }

    writePosition = position;
}
} // namespace corvel::test
