#pragma once

#include "framework/state/Clock.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace corvel::test
{
/** Replaces the framework's millisecond counter while it lives; tests move time by hand. */
struct ManualClock
{
    static inline juce::uint32 now = 1000;
    static juce::uint32 read() noexcept { return now; }

    ManualClock()
    {
        now = 1000;
        clock::setMillisecondSource (&read);
    }

    ~ManualClock() { clock::setMillisecondSource (nullptr); }

    static void advance (juce::uint32 milliseconds) { now += milliseconds; }
};

class FakePlayHead : public juce::AudioPlayHead
{
public:
    bool playing = false;
    juce::int64 samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        return info;
    }
};

/** Two channels of test signal, one vector each. */
struct Stereo
{
    std::vector<float> channel[2];

    int size() const { return (int) channel[0].size(); }

    static Stereo constant (int length, float left, float right)
    {
        Stereo s;
        s.channel[0].assign ((size_t) length, left);
        s.channel[1].assign ((size_t) length, right);
        return s;
    }

    static Stereo noise (int length, juce::int64 seed)
    {
        juce::Random random (seed);
        Stereo s;
        for (auto& c : s.channel)
            for (int i = 0; i < length; ++i)
                c.push_back (random.nextFloat() * 1.6f - 0.8f);
        return s;
    }
};

/** A processor of the test product driven block by block, with a manual clock and play head. */
template <typename Product = TestProduct>
struct AudioPathRig
{
    juce::ScopedJuceInitialiser_GUI juceGui;
    ScopedTemporaryHome home { "audio-path" };   // the processor's preset manager looks into Documents
    ManualClock clock;
    FakePlayHead head;
    Product processor;

    AudioPathRig() { processor.setPlayHead (&head); }

    void set (const char* id, float realValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    void setBypass (bool on) { set ("bypass", on ? 1.0f : 0.0f); }

    /** Processes `input` in blocks of `blockSize`; the play head advances with the blocks. */
    Stereo process (const Stereo& input, int blockSize)
    {
        Stereo output;
        juce::MidiBuffer midi;

        for (int start = 0; start < input.size(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, input.size() - start);
            juce::AudioBuffer<float> buffer (2, length);

            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.channel[c].data() + start, length);

            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                output.channel[c].insert (output.channel[c].end(), buffer.getReadPointer (c),
                                          buffer.getReadPointer (c) + length);

            if (head.playing)
                head.samplePosition += length;
        }

        return output;
    }
};
} // namespace corvel::test
