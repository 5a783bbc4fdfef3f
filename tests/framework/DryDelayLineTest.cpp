/*
 * Feeds the dry delay line a ramp, so that each output sample, subtracted from the ramp index,
 * gives the delay it was read at. The tests check immediate jumps and clamping, the raised-cosine
 * crossfade between two delays, how requests made during a fade wait and replace each other, and
 * what clear() keeps.
 */
#include "framework/audio/DryDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvel::DryDelayLine;

/** Feeds a ramp (sample n has the value n), so every output sample tells which delay it read. */
struct RampFeed
{
    DryDelayLine line;
    // The ramp value of the next sample fed, carried across run() calls so the ramp never
    // restarts.
    int next = 0;

    RampFeed() { line.prepare (2); }

    std::vector<float> run (int numSamples)
    {
        juce::AudioBuffer<float> in (2, numSamples), out (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            in.setSample (0, i, (float) (next + i));
            // The right channel is the negated ramp, so a channel mix-up shows as the sign
            // mismatch checked below.
            in.setSample (1, i, (float) -(next + i));
        }

        line.process (in, out, 2, numSamples);
        std::vector<float> result;

        for (int i = 0; i < numSamples; ++i)
        {
            EXPECT_EQ (out.getSample (1, i), -out.getSample (0, i)) << "channels diverge at " << next + i;
            // The delay that this sample was read at, from the ramp's value.
            result.push_back ((float) (next + i) - out.getSample (0, i));
        }

        next += numSamples;
        return result;
    }
};

TEST (DryDelayLine, ZeroDelayPassesTheSampleJustWrittenAndJumpsAreImmediate)
{
    RampFeed feed;
    EXPECT_EQ (feed.line.getSize(), 131072);

    for (auto d : feed.run (64))
        EXPECT_EQ (d, 0.0f);

    // Fills the ring far enough that a delay of 100 reads written samples, not zeros.
    feed.run (1000);
    feed.line.setDelay (100, 0);
    for (auto d : feed.run (32))
        EXPECT_EQ (d, 100.0f);

    // 1 << 20 is far past the ring, so it clamps to size minus one, 131071.
    feed.line.jumpTo (1 << 20);
    EXPECT_EQ (feed.line.getDelay(), 131071) << "clamped to the ring";
    feed.line.setDelay (-5, 0);
    EXPECT_EQ (feed.line.getDelay(), 0);
}

TEST (DryDelayLine, CrossfadeIsARaisedCosineBetweenTheTwoDelays)
{
    RampFeed feed;
    feed.run (2000);
    feed.line.setDelay (200, 0);
    // The first call jumps at once because its fade length is 0; this one fades from 200 to 600
    // over 480 samples.
    feed.line.setDelay (600, 480);
    EXPECT_EQ (feed.line.getFadeRemaining(), 480);

    const auto read = feed.run (600);

    for (int i = 0; i < 480; ++i)
    {
        // At sample i the fade has fadeRemaining = 480 - i left: t = i / 480.
        const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / 480.0);
        // At i = 240, w = 0.5, so the expected delay is 200 + 0.5 * 400 = 400.
        EXPECT_NEAR (read[(size_t) i], 200.0 + w * 400.0, 2e-3) << i;
    }

    for (int i = 480; i < 600; ++i)
        EXPECT_EQ (read[(size_t) i], 600.0f) << i;
}

TEST (DryDelayLine, RequestsDuringAFadeWaitAndTheLatestOneWins)
{
    RampFeed feed;
    feed.run (4000);
    feed.line.setDelay (100, 100);
    feed.line.setDelay (300, 100);
    EXPECT_EQ (feed.line.getPendingDelay(), 300);
    feed.line.setDelay (500, 50);
    EXPECT_EQ (feed.line.getPendingDelay(), 500) << "a third request replaces the waiting one";
    EXPECT_EQ (feed.line.getDelay(), 100) << "nothing changes during the fade";

    // The fades traced: 0 to 100 over samples 0–99, then the waiting 500 fades from 100 over 100
    // samples, not 50.
    const auto read = feed.run (250);
    EXPECT_NEAR (read[99], 100.0f, 0.1f);
    EXPECT_NEAR (read[150], 300.0f, 1e-3f) << "the second fade (from 100 to 500) is half way";
    EXPECT_EQ (read[200], 500.0f) << "the waiting fade runs with the running fade's length";
    EXPECT_EQ (feed.line.getPendingDelay(), -1);

    feed.line.setDelay (700, 100);
    feed.line.setDelay (700, 100);
    EXPECT_EQ (feed.line.getPendingDelay(), -1) << "a request for the fade's own target is no request";
}

TEST (DryDelayLine, ClearZeroesTheRingAndDropsTheFadeButKeepsTheDelay)
{
    RampFeed feed;
    feed.run (1000);
    // getDelay() reports the running fade's target, so clear() leaves the delay at 50 and drops
    // the waiting 80.
    feed.line.setDelay (50, 200);
    feed.line.setDelay (80, 200);
    feed.line.clear();

    EXPECT_EQ (feed.line.getDelay(), 50);
    EXPECT_EQ (feed.line.getFadeRemaining(), 0);
    EXPECT_EQ (feed.line.getPendingDelay(), -1);

    juce::AudioBuffer<float> in (2, 60), out (2, 60);
    in.clear();
    // With a delay of 50, outputs 0–49 read the cleared ring, and output 50 reads the first 1.
    for (int i = 0; i < 60; ++i)
        in.setSample (0, i, 1.0f);
    feed.line.process (in, out, 2, 60);

    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.0f) << "old samples survived clear() at " << i;
    EXPECT_EQ (out.getSample (0, 50), 1.0f);
}
} // namespace
