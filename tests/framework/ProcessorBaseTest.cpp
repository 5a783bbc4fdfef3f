/*
 * Tests the processor base through TestProduct. Each test checks one area: the host-visible
 * parameter list with bypass last, the fixed answers to host queries, and which bus layouts are
 * accepted under the monoToStereo and sidechain constructor options. Others check how parameter
 * change gestures group into undo steps, that UI scale stays out of undo, and when latency is
 * reported. Each fixture test gets a fresh processor, and undoSteps drains its undo manager to
 * count what was recorded.
 */
#include "support/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
using corvel::test::TestProduct;
using Layout = juce::AudioProcessor::BusesLayout;

const auto mono = juce::AudioChannelSet::mono();
const auto stereo = juce::AudioChannelSet::stereo();
const auto disabled = juce::AudioChannelSet::disabled();

struct ProcessorBase : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    TestProduct processor;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    int undoSteps()
    {
        auto steps = 0;
        // Undoes until nothing is left, so the processor ends in its earliest recorded state and
        // the count is the number of steps.
        while (processor.undoManager.undo())
            ++steps;
        return steps;
    }
};

TEST_F (ProcessorBase, HostSeesProductParametersThenBypassLast)
{
    const auto& all = processor.getParameters();
    // Two product parameters, with delay at index 0, followed by bypass.
    ASSERT_EQ (all.size(), 3);

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (all.getLast());
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->paramID, "bypass");
    EXPECT_EQ (bypass->getName (64), "Bypass");
    EXPECT_FALSE (bypass->get());
    // The host's bypass parameter is this same object, not a separate one.
    EXPECT_EQ (processor.getBypassParameter(), bypass);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[0])->paramID, "delay");
}

TEST_F (ProcessorBase, HostAnswers)
{
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);   // no sample rate before the first prepare

    processor.reset();
    // reset only raises a flag, which internalsForTests exposes.
    EXPECT_TRUE (processor.internalsForTests().resetRequested);
}

struct LayoutCase
{
    bool monoToStereo;
    juce::AudioChannelSet input, output;
    bool accepted;
};

TEST (ProcessorBaseLayouts, BusRule)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Matching mono or stereo pairs pass. Mono in to stereo out passes only with monoToStereo,
    // while a disabled input or a 5.1 output is always refused.
    const LayoutCase cases[] {
        { false, stereo, stereo, true },  { false, mono, mono, true },
        { false, mono, stereo, false },   { false, stereo, mono, false },
        { true, mono, stereo, true },     { true, stereo, mono, false },
        { false, disabled, stereo, false }, { false, stereo, juce::AudioChannelSet::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        // The first option is off, so there is no sidechain; the second is monoToStereo.
        TestProduct processor ({ false, c.monoToStereo });
        Layout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription() << " monoToStereo " << c.monoToStereo;
    }
}

TEST (ProcessorBaseLayouts, SidechainMayBeDisabledMonoOrStereoOnly)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The first option adds a second input bus named Sidechain that is off by default.
    TestProduct processor ({ true, false });
    ASSERT_EQ (processor.getBusCount (true), 2);
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabledByDefault());

    // With a stereo main pair, the sidechain may be disabled, mono or stereo, while LCR is
    // refused.
    for (const auto& [sidechain, accepted] : { std::pair { disabled, true }, { mono, true }, { stereo, true },
                                               { juce::AudioChannelSet::createLCR(), false } })
    {
        Layout layout;
        layout.inputBuses.add (stereo);
        layout.inputBuses.add (sidechain);
        layout.outputBuses.add (stereo);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted) << sidechain.getDescription();
    }
}

TEST_F (ProcessorBase, OverlappingGesturesMakeOneUndoStep)
{
    auto& delay = param ("delay");
    auto& gain = param ("gain");

    delay.beginChangeGesture();
    delay.setValueNotifyingHost (0.5f);
    // Gain's gesture begins before delay's ends, so the open span covers both.
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.75f);
    delay.endChangeGesture();
    gain.endChangeGesture();

    // A single undo returns both parameters to their defaults.
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_FLOAT_EQ (delay.getValue(), delay.getDefaultValue());
    EXPECT_FLOAT_EQ (gain.getValue(), gain.getDefaultValue());
}

TEST_F (ProcessorBase, ReBegunGestureStartsANewUndoStep)
{
    auto& gain = param ("gain");

    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.6f);

    // Began again without ending, as some hosts do. The library's parameter asserts on a second
    // begin in a debug build, so the host's call is delivered to the processor's own listener,
    // which it reaches through its listener base (a cast that ignores the base's private access).
    auto& listener = (juce::AudioProcessorListener&) processor;
    // A second begin with no end in between closes the first step and opens another.
    listener.audioProcessorParameterChangeGestureBegin (&processor, gain.getParameterIndex());

    gain.setValueNotifyingHost (0.7f);
    gain.endChangeGesture();

    // The first undo returns gain to 0.6, then the second returns it to 0.5, its value before the
    // first begin.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_NEAR (gain.getValue(), 0.6f, 1e-6f);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_NEAR (gain.getValue(), 0.5f, 1e-6f);
}

TEST_F (ProcessorBase, ChangesOutsideGesturesAreNotRecorded)
{
    auto& gain = param ("gain");
    // A change with no gesture open is not recorded, whether it comes from the message thread or
    // another thread.
    gain.setValueNotifyingHost (0.9f);                               // host automation on the message thread

    std::thread automationThread ([&] { param ("delay").setValueNotifyingHost (0.1f); });
    automationThread.join();

    processor.parameters.copyState();                                // flushes the parameter values into the tree
    EXPECT_FALSE (processor.undoManager.canUndo());
    // The tree stores gain in its own units, where normalized 0.9 maps to 19.2.
    EXPECT_NEAR ((float) processor.parameters.state.getChildWithProperty ("id", "gain")["value"], 19.2f, 1e-4f);
}

TEST_F (ProcessorBase, GesturesFromOtherThreadsAreIgnored)
{
    std::thread other ([&]
    {
        auto& gain = param ("gain");
        gain.beginChangeGesture();
        gain.setValueNotifyingHost (0.2f);
        gain.endChangeGesture();
    });
    other.join();

    // A begin from a thread other than the message thread is never counted, so no step is
    // recorded.
    EXPECT_EQ (processor.internalsForTests().openGestures, 0u);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (ProcessorBase, UiScaleDefaultsToOneAndIsNeverAnUndoStep)
{
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.0f);
    processor.setUiScale (1.5f);
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.5f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (ProcessorBase, ValueChangeReportsTheProductsLatencyOnceAfterPrepare)
{
    // The rate is set before prepare so the processor knows 48000 when it reports latency.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 64);

    auto& delay = param ("delay");
    delay.setValueNotifyingHost (delay.convertTo0to1 (100.0f));
    // The reported latency follows delay in samples, and the tail is 100 / 48000, about 2.08 ms.
    EXPECT_EQ (processor.getLatencySamples(), 100);
    EXPECT_NEAR (processor.getTailLengthSeconds(), 100.0 / 48000.0, 1e-12);

    processor.releaseResources();
    delay.setValueNotifyingHost (delay.convertTo0to1 (200.0f));
    // After releaseResources, moving delay to 200 leaves the reported latency at 100.
    EXPECT_EQ (processor.getLatencySamples(), 100);                  // not prepared: the host is not told
}
} // namespace
