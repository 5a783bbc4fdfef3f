/*
 * Tests the processor's saved state and parameter texts through the Engine harness. A state saved
 * from one instance and loaded into a new one must restore every parameter. Truncated, random or
 * foreign blobs must leave the values unchanged and processing finite. Repeated re-preparation at
 * new rates and block sizes must keep the latency at 6 and the output bounded. Every text a
 * parameter shows must parse back to its value.
 */
#include "ZephraHarness.h"

#include <gtest/gtest.h>

namespace zephra::test
{
namespace
{
// Snapshot of every parameter's normalised value in the processor's parameter order, compared
// whole with == after each load.
std::vector<float> normalisedValues (ZephraProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** Every parameter away from its default, so a round trip that drops one is seen. */
void moveEveryParameter (Engine& engine)
{
    // The fixed seed makes the moves repeatable. Each value is shifted by 0.3 to 0.7 and wrapped
    // into 0 to 1, so it always ends at least 0.3 from its default. For example, a default of 0.9
    // with a draw of 0.5 gives fmod(1.4, 1) = 0.4.
    juce::Random random (1234);
    for (auto* parameter : engine.processor->getParameters())
        if (parameter != engine.processor->getBypassParameter())
            parameter->setValueNotifyingHost (std::fmod (parameter->getDefaultValue() + 0.3f + 0.4f * random.nextFloat(), 1.0f));
}

TEST (ProcessorState, EveryParameterSurvivesASaveAndLoadIntoANewInstance)
{
    Engine source;
    moveEveryParameter (source);
    juce::MemoryBlock blob;
    source.processor->getStateInformation (blob);

    Engine target;
    // A separate Engine, so nothing can carry over from the source through shared state.
    target.processor->setStateInformation (blob.getData(), (int) blob.getSize());

    const auto& expected = source.processor->getParameters();
    const auto& restored = target.processor->getParameters();
    ASSERT_EQ (restored.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        // Switches and choices are compared by what they mean, continuous values by their value.
        EXPECT_EQ (restored[i]->getCurrentValueAsText(), expected[i]->getCurrentValueAsText()) << expected[i]->getName (32);
        // Continuous parameters are also compared numerically, because two values close together
        // can share one text.
        if (! expected[i]->isDiscrete())
        {
            EXPECT_NEAR (restored[i]->getValue(), expected[i]->getValue(), 1e-5f) << expected[i]->getName (32);
        }
    }
}

TEST (ProcessorState, DamagedOrForeignBlobsChangeNothingAndNeverCrash)
{
    Engine engine;
    moveEveryParameter (engine);
    engine.prepare();
    const auto before = normalisedValues (*engine.processor);

    juce::MemoryBlock blob;
    engine.processor->getStateInformation (blob);

    std::vector<juce::MemoryBlock> damaged;
    // Truncations to 0, 1, 4, 8 and 9 bytes, to half, and to all but two bytes. std::min keeps a
    // fixed length within the blob when the blob is shorter than it.
    for (size_t length : { (size_t) 0, (size_t) 1, (size_t) 4, (size_t) 8, (size_t) 9, blob.getSize() / 2, blob.getSize() - 2 })
        damaged.emplace_back (blob.getData(), std::min (length, blob.getSize()));

    juce::Random random (99);
    // 4096 seeded random bytes stand for a blob that is not state at all.
    juce::MemoryBlock noiseBytes (4096);
    for (size_t i = 0; i < noiseBytes.getSize(); ++i)
        noiseBytes[i] = (char) random.nextInt (256);
    damaged.push_back (noiseBytes);

    juce::MemoryBlock foreign;
    // A well-formed binary-wrapped XML state whose root tag is not this processor's.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOME_OTHER_PLUGIN"), foreign);
    damaged.push_back (foreign);

    for (const auto& bytes : damaged)
    {
        engine.processor->setStateInformation (bytes.getData(), (int) bytes.getSize());
        // Each damaged blob is loaded over the same moved values, and all of them must match the
        // snapshot exactly.
        EXPECT_EQ (normalisedValues (*engine.processor), before) << "blob of " << bytes.getSize() << " bytes";
    }

    // After all the rejected loads, the processor must still produce finite output.
    auto signal = noise (2048, 2, 5);
    engine.process (signal);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (signal.getSample (ch, i)));
}

TEST (ProcessorState, SampleRateAndBlockSizeChangesKeepTheLatencyAndTheOutputSound)
{
    Engine engine;
    engine.set (ids::type, 0.0f);
    engine.set (ids::resonance, 80.0f);
    engine.set (ids::lfoDepth, 100.0f);

    // One Engine is re-prepared four times, going up and down in rate and from 4096 down to
    // 1-sample blocks, so each preparation follows another instead of a fresh start.
    const std::pair<double, int> preparations[] { { 44100.0, 512 }, { 192000.0, 64 }, { 48000.0, 4096 }, { 96000.0, 1 } };
    for (const auto& [rate, block] : preparations)
    {
        // The rate and block size are recorded before prepareToPlay, in the order a host uses.
        engine.processor->setRateAndBufferSizeDetails (rate, block);
        engine.processor->prepareToPlay (rate, block);
        EXPECT_EQ (engine.processor->getLatencySamples(), 6) << rate;

        auto signal = noise (4096, 2, (juce::int64) rate);
        engine.process (signal, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (signal.getSample (ch, i)) && std::abs (signal.getSample (ch, i)) < 100.0f)
                    << rate << " Hz, block " << block << ", sample " << i;
    }
}

/** What a host's text field does: every text a parameter shows parses back to the value it shows
    (choices and switches exactly, continuous values to their text or within its rounding). */
TEST (ProcessorParameterTexts, EveryShownTextParsesBackToItsValue)
{
    // Tolerance in normalised units, for continuous values whose parsed text lands just across a
    // rounding edge.
    constexpr float textRounding = 0.006f;
    Engine engine;

    for (auto* parameter : engine.processor->getParameters())
    {
        for (int step = 0; step <= 20; ++step)
        {
            // 21 points from 0 to 1 in steps of 0.05.
            const auto value = (float) step / 20.0f;
            const auto text = parameter->getText (value, 64);
            const auto parsed = parameter->getValueForText (text);
            const auto where = parameter->getName (32) + " \"" + text + "\"";

            // A continuous value may come back one float step across a row edge of its text
            // ("10.0 kHz" parses to 10000 Hz, whose normalised float shows as "10.00 kHz").
            const auto sameText = parameter->getText (parsed, 64) == text;
            // Discrete parameters only pass if the text round-trips exactly. Continuous ones may
            // instead come back within textRounding of the value.
            EXPECT_TRUE (sameText || (! parameter->isDiscrete() && std::abs (parsed - value) <= textRounding)) << where;
        }
    }
}
} // namespace
} // namespace zephra::test
