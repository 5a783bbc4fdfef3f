#include "ZephraHarness.h"

#include <gtest/gtest.h>

namespace zephra::test
{
namespace
{
// Switching bypass in the middle of a stream must continue one signal: the residual against a
// render bypassed from the start has to fade, not jump, where it reaches exactly zero (bypass on)
// or where it leaves zero (bypass off).
constexpr int blockSize = 1024;
constexpr int switchAt = 20 * blockSize;
constexpr int length = switchAt + 8 * blockSize; // past the 30 ms ramp at every rate
constexpr float noiseAmplitude = 0.4342f;        // uniform noise at -12 dBFS RMS
const auto stepLimit = juce::Decibels::decibelsToGain (-50.0);

struct Patch
{
    const char* name;
    FilterType type;
    float cutoff, resonance, mix;
    bool delta;
};

const Patch patches[] {
    { "default patch", FilterType::lp12, 20000.0f, 0.0f, 100.0f, false },
    { "LP 24 1 kHz 60 %", FilterType::lp24, 1000.0f, 60.0f, 100.0f, false },
    { "Comb 500 Hz mix 50 %", FilterType::comb, 500.0f, 50.0f, 50.0f, false },
    { "LP 12 2 kHz mix 2 %", FilterType::lp12, 2000.0f, 0.0f, 2.0f, false },
    { "Comb 500 Hz mix 50 %, delta", FilterType::comb, 500.0f, 50.0f, 50.0f, true },
};

/** Renders the seeded noise with bypass on from the start until `switchAt`, after which it is
    `bypassAfter`. */
juce::AudioBuffer<float> render (const Patch& patch, double rate, bool bypassBefore, bool bypassAfter)
{
    Engine engine (rate, blockSize);
    engine.set (ids::type, (float) toIndex (patch.type));
    engine.set (ids::cutoff, patch.cutoff);
    engine.set (ids::resonance, patch.resonance);
    engine.set (ids::mix, patch.mix);
    engine.set ("bypass", bypassBefore ? 1.0f : 0.0f);
    engine.processor->deltaEnabled = patch.delta;
    engine.prepare();

    auto buffer = noise (length, 2, 1234, noiseAmplitude);
    juce::AudioBuffer<float> before (buffer.getArrayOfWritePointers(), 2, 0, switchAt);
    juce::AudioBuffer<float> after (buffer.getArrayOfWritePointers(), 2, switchAt, length - switchAt);
    engine.process (before);
    engine.set ("bypass", bypassAfter ? 1.0f : 0.0f);
    engine.process (after);
    return buffer;
}

double residualRms (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& bypassed, int from, int to)
{
    double sum = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            sum += juce::square ((double) output.getSample (ch, i) - bypassed.getSample (ch, i));

    return std::sqrt (sum / (2.0 * (to - from)));
}

TEST (BypassHandOver, TheResidualAgainstTheBypassedRenderFadesWhereItMeetsZero)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& patch : patches)
        {
            const auto label = juce::String (patch.name) + " at " + juce::String (rate) + " Hz";
            const auto bypassed = render (patch, rate, true, true);

            // Bypass on: the last samples before the residual stays exactly zero.
            const auto switchedOn = render (patch, rate, false, true);
            int settled = length;

            while (settled > switchAt && switchedOn.getSample (0, settled - 1) == bypassed.getSample (0, settled - 1)
                   && switchedOn.getSample (1, settled - 1) == bypassed.getSample (1, settled - 1))
                --settled;

            EXPECT_LT (settled, switchAt + (int) (0.03 * rate) + blockSize)
                << label << ": never settles on the bypassed signal";
            EXPECT_LT (residualRms (switchedOn, bypassed, juce::jmax (0, settled - 4), settled), stepLimit)
                << label << ", bypass on: a step where the bypassed path takes over at " << settled;

            // Bypass off: the first samples after the switch.
            const auto switchedOff = render (patch, rate, true, false);
            EXPECT_EQ (residualRms (switchedOff, bypassed, 0, switchAt), 0.0) << label;
            EXPECT_LT (residualRms (switchedOff, bypassed, switchAt, switchAt + 4), stepLimit)
                << label << ", bypass off: a step where the processed path takes over";
        }
    }
}
} // namespace
} // namespace zephra::test
