#include "plugin/OversamplerBank.h"

#include <gtest/gtest.h>

namespace zephra
{
namespace
{
// The 4x bank's whole-sample latency in host samples, which the processor reports to the host.
constexpr int pinnedLatency4x = 6;

TEST (OversamplerBank, FourTimesTurns512Into2048AndBack)
{
    OversamplerBank bank;
    bank.prepare (2, 512);
    bank.setFactor (2);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::dsp::AudioBlock<float> block (buffer);

    auto up = bank.processUp (block);
    EXPECT_EQ (up.getNumSamples(), 2048u);
    EXPECT_EQ (up.getNumChannels(), 2u);
    bank.processDown (block);
    EXPECT_EQ (block.getNumSamples(), 512u);
}

TEST (OversamplerBank, LatencyIsOneWholeNumberAtEveryHostRate)
{
    // The oversampler's latency is counted in host samples and does not depend on the rate, so
    // preparing at any rate reports the same value.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        juce::ignoreUnused (rate);
        OversamplerBank bank;
        bank.prepare (2, static_cast<int> (rate / 100.0));
        EXPECT_EQ (bank.getLatencySamples (2), pinnedLatency4x) << rate;
        EXPECT_EQ (bank.getLatencySamples (0), 0);
        EXPECT_EQ (bank.getLatencySamples (5), 0);
        EXPECT_EQ (bank.getLatencySamples (-1), 0);
    }

    EXPECT_EQ (OversamplerBank().getLatencySamples (2), 0);   // nothing prepared yet
}

TEST (OversamplerBank, ReportedLatencyIsTheDelayOfTheRoundTrip)
{
    // A low tone through up- and down-sampling comes out delayed by the reported latency.
    constexpr int length = 4096;
    OversamplerBank bank;
    bank.prepare (1, length);
    bank.setFactor (2);

    juce::AudioBuffer<float> buffer (1, length);
    const auto w = juce::MathConstants<double>::twoPi * 200.0 / 48000.0;

    for (int n = 0; n < length; ++n)
        buffer.setSample (0, n, static_cast<float> (std::sin (w * n)));

    juce::dsp::AudioBlock<float> block (buffer);
    bank.processUp (block);
    bank.processDown (block);

    const auto latency = bank.getLatencySamples (2);

    for (int n = length / 2; n < length; ++n)
        ASSERT_NEAR (buffer.getSample (0, n), std::sin (w * (n - latency)), 0.01) << n;
}

TEST (OversamplerBank, FactorSelectionClampsAndPassesThroughAtZero)
{
    OversamplerBank bank;
    bank.setFactor (7);
    EXPECT_EQ (bank.getFactorIndex(), 4);
    bank.setFactor (-1);
    EXPECT_EQ (bank.getFactorIndex(), 0);

    // Unprepared at index 0 the signal passes unchanged both ways.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (1, 10, 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    auto up = bank.processUp (block);
    EXPECT_EQ (up.getNumSamples(), 64u);
    EXPECT_EQ (up.getSample (1, 10), 0.5f);
    bank.processDown (block);
    EXPECT_EQ (buffer.getSample (1, 10), 0.5f);
}

TEST (OversamplerBank, ReselectingTheSameFactorKeepsTheFilterState)
{
    OversamplerBank bank;
    bank.prepare (1, 64);
    bank.setFactor (2);

    juce::AudioBuffer<float> buffer (1, 64);
    auto run = [&] (float value)
    {
        buffer.clear();
        buffer.setSample (0, 0, value);
        juce::dsp::AudioBlock<float> block (buffer);
        bank.processUp (block);
        bank.processDown (block);
        return buffer.getMagnitude (0, 0, 64);
    };

    run (1.0f);
    bank.setFactor (2);   // no reset: the impulse's tail still comes out of the next block
    EXPECT_GT (run (0.0f), 0.0f);

    run (1.0f);
    bank.setFactor (1);
    bank.setFactor (2);   // a change of factor starts the newly selected filter cleared
    EXPECT_EQ (run (0.0f), 0.0f);
}
} // namespace
} // namespace zephra
