/*
 * Checks the K-weighting filter's coefficients and the loudness matcher, which scales a processed
 * signal so its loudness matches the dry signal. MatcherRig feeds seeded stereo noise in blocks,
 * with the processed buffer a fixed multiple of the dry one. The tests then read the matcher's
 * target gain, its gliding current gain and its gainDb value. Each test builds a fresh rig, but
 * successive run calls within a test continue from the state the earlier calls left. The checks
 * cover the first estimate, the glide, the 24 dB limit, holding through silence and the return to
 * unity when the matcher is switched off.
 */
#include "framework/audio/KWeightingFilter.h"
#include "framework/audio/LoudnessMatcher.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvel::KWeightingFilter;
using corvel::LoudnessMatcher;

constexpr double rate = 48000.0;
// 480 samples at 48 kHz is 10 ms. So the 0.49 s run is about 49 blocks, and the following 0.02 s
// run adds two more.
constexpr int block = 480;

TEST (KWeightingFilter, CoefficientsAt48kHzMatchThePublishedTable)
{
    KWeightingFilter filter;
    filter.prepare (rate);

    struct Case { double actual, expected; const char* name; };
    const Case cases[] {
        { filter.shelf.b0, 1.53512485958697, "shelf b0" },
        { filter.shelf.b1, -2.69169618940638, "shelf b1" },
        { filter.shelf.b2, 1.19839281085285, "shelf b2" },
        { filter.shelf.a1, -1.69065929318241, "shelf a1" },
        { filter.shelf.a2, 0.73248077421585, "shelf a2" },
        { filter.highPass.b0, 1.0, "high-pass b0" },
        { filter.highPass.b1, -2.0, "high-pass b1" },
        { filter.highPass.b2, 1.0, "high-pass b2" },
        { filter.highPass.a1, -1.99004745483398, "high-pass a1" },
        { filter.highPass.a2, 0.99007225036621, "high-pass a2" },
    };

    // A tolerance of 1e-8 is tight enough to catch a wrong prepare rate or formula, but loose
    // enough to allow for the rounding of the table values.
    for (auto& c : cases)
        EXPECT_NEAR (c.actual, c.expected, 1e-8) << c.name;
}

// Without prepare the filter must return each input unchanged. The check uses EXPECT_EQ, not a
// tolerance.
TEST (KWeightingFilter, UnpreparedPassesTheSignalUnchanged)
{
    KWeightingFilter filter;
    for (auto x : { 0.5, -0.25, 1.0e-3 })
        EXPECT_EQ (filter.processSample (1, x), x);
}

/** Drives a matcher with stereo noise as the dry signal and `scale` times it as the processed one. */
struct MatcherRig
{
    LoudnessMatcher matcher;
    juce::Random random { 17 };
    juce::AudioBuffer<float> dry { 2, block }, processed { 2, block };

    MatcherRig() { matcher.prepare (rate); }

    void run (double seconds, float drySource, float scale, bool enabled)
    {
        // The duration is truncated to whole blocks, so any leftover fraction of a block is never
        // processed.
        for (int b = 0; b < (int) (seconds * rate) / block; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    // With the generator seeded at 17, the noise is repeatable. Each sample lies
                    // between minus and plus drySource.
                    const auto x = drySource * (random.nextFloat() * 2.0f - 1.0f);
                    dry.setSample (c, i, x);
                    // The processed buffer is rewritten every block because the matcher scales it
                    // in place, as the final check of the first matcher test relies on.
                    processed.setSample (c, i, x * scale);
                }

            matcher.process (dry, processed, 2, block, enabled);
        }
    }
};

TEST (LoudnessMatcher, ADoubledSignalIsBroughtDownBy6dBAfterHalfASecond)
{
    MatcherRig rig;
    // The first estimate needs roughly half a second of input. After 49 blocks the target must
    // still be unity, and the two blocks that follow produce it.
    rig.run (0.49, 0.3f, 2.0f, true);
    EXPECT_EQ (rig.matcher.getTargetGain(), 1.0) << "no estimate before five blocks";

    rig.run (0.02, 0.3f, 2.0f, true);
    // The processed signal is twice the dry one, about +6.02 dB. So the target gain must be about
    // -6.02 dB, a factor of 0.5, within 0.02 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (rig.matcher.getTargetGain()), -6.0206, 0.02);

    // One time constant later the (linear) gain has covered about 63 % of the way.
    const auto target = rig.matcher.getTargetGain();
    rig.run (1.5, 0.3f, 2.0f, true);
    // With a target of 0.5, this expects 0.5 + 0.5 × e^-1, which is about 0.684, within 0.01.
    EXPECT_NEAR (rig.matcher.getCurrentGain(), target + (1.0 - target) * std::exp (-1.0), 0.01);

    rig.run (12.0, 0.3f, 2.0f, true);
    // Twelve more seconds is eight time constants, by which point the glide has settled on the
    // target in decibels.
    EXPECT_NEAR (rig.matcher.gainDb.load(), -6.0206f, 0.02f);

    // The processed buffer leaves the matcher levelled.
    EXPECT_NEAR (rig.processed.getRMSLevel (0, 0, block), rig.dry.getRMSLevel (0, 0, block), 0.02f);
}

TEST (LoudnessMatcher, GainIsLimitedTo24dB)
{
    MatcherRig rig;
    // The processed signal is 0.01 of the dry one, so levelling it would need +40 dB. The exact
    // equality shows the target is clamped to 10^(24/20), about 15.85.
    rig.run (0.6, 0.3f, 0.01f, true);   // -40 dB
    EXPECT_DOUBLE_EQ (rig.matcher.getTargetGain(), std::pow (10.0, 24.0 / 20.0));
}

TEST (LoudnessMatcher, SilenceHoldsTheGain)
{
    MatcherRig rig;
    rig.run (6.0, 0.3f, 2.0f, true);
    const auto target = rig.matcher.getTargetGain();
    const auto current = rig.matcher.getCurrentGain();
    // This guard makes sure a real estimate below unity exists before the silent stretch.
    ASSERT_LT (target, 0.6);

    // With drySource 0, both buffers are all zeros. The target must stay bit-identical, and the
    // current gain may still approach it but must not move further away.
    rig.run (5.0, 0.0f, 2.0f, true);
    EXPECT_EQ (rig.matcher.getTargetGain(), target);
    EXPECT_NEAR (rig.matcher.getCurrentGain(), target, std::abs (current - target) + 1e-9);
}

TEST (LoudnessMatcher, SwitchedOffItGlidesToExactlyUnityAndThenLeavesTheSignalAlone)
{
    MatcherRig rig;
    rig.run (8.0, 0.3f, 2.0f, true);
    ASSERT_LT (rig.matcher.gainDb.load(), -4.0f);

    // Disabled, the gain glides back toward 0 dB. After 1.5 s it must sit partway between its
    // starting level and unity.
    rig.run (1.5, 0.3f, 1.0f, false);
    const auto halfway = rig.matcher.gainDb.load();
    EXPECT_LT (halfway, -1.0f);
    EXPECT_GT (halfway, -3.5f);

    rig.run (20.0, 0.3f, 1.0f, false);
    // After twenty seconds the glide must have reached exactly unity, not merely come close to it.
    EXPECT_EQ (rig.matcher.gainDb.load(), 0.0f);
    EXPECT_EQ (rig.matcher.getCurrentGain(), 1.0);

    juce::AudioBuffer<float> untouched;
    untouched.makeCopyOf (rig.processed);
    // Once at unity, a disabled block must leave every processed sample bit-identical.
    rig.matcher.process (rig.dry, rig.processed, 2, block, false);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            ASSERT_EQ (rig.processed.getSample (c, i), untouched.getSample (c, i));
}

TEST (LoudnessMatcher, SwitchingOnAgainStartsANewMeasurementFromTheHeldGain)
{
    MatcherRig rig;
    rig.run (4.0, 0.3f, 2.0f, true);
    rig.run (0.1, 0.3f, 2.0f, false);
    const auto held = rig.matcher.getCurrentGain();

    // The processed signal is now 4 times the dry; the old window (2 times) must not count.
    rig.run (0.49, 0.3f, 4.0f, true);
    // Re-enabling starts a fresh measurement, so no estimate exists yet. Meanwhile the current
    // gain keeps gliding up from the held value toward the unity target.
    EXPECT_EQ (rig.matcher.getTargetGain(), 1.0) << "disabling set the target to unity";
    EXPECT_LT (rig.matcher.getCurrentGain(), 1.0);
    EXPECT_GT (rig.matcher.getCurrentGain(), held);

    rig.run (0.02, 0.3f, 4.0f, true);
    // Four times the dry signal is +12.04 dB, so the new target is -12.04 dB, measured only from
    // the new window.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (rig.matcher.getTargetGain()), -12.04, 0.03);
}
} // namespace
