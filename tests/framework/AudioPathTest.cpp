/*
 * Checks the framework processor's audio path: bypass and delta ramps, the dry delay that follows
 * the reported latency, input sanitising, the declick after a reset, transport gaps, latency
 * changes, level matching and the Alt-click compare. Each test drives an AudioPathRig block by
 * block; its manual clock and fake play head decide how much time passes and what the transport
 * does between blocks. Expected samples come from DC or seeded noise input and the ramp lengths
 * derived below, with wetShare turning DC outputs into wet proportions. LatencyProbe stands in for
 * the test product where a test must set the reported latency directly.
 */
#include "AudioPathHarness.h"
#include "framework/audio/KWeightingFilter.h"

#include <cmath>

namespace
{
using namespace corvel::test;

// The ramp and declick lengths below are derived from this rate, so a different rate means
// recomputing them.
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int latency = 64;                    // the test product's default delay
constexpr int bypassRamp = 1440;               // floor (0.03 * 48000)
constexpr int deltaRamp = 960;                 // floor (0.02 * 48000)
constexpr int declickLength = 336;             // 0.007 * 48000

// About 0.501, the factor the test product applies once its "gain" parameter is set to -6 dB.
const float productGain = juce::Decibels::decibelsToGain (-6.0f);

/** With DC 1 at the input and a product that scales by `productGain`, an output sample of
    (1 - g) + g * productGain tells the share g of the processed signal. */
float wetShare (float out) { return (1.0f - out) / (1.0f - productGain); }

// Each TEST_F builds a fresh rig, so the clock restarts at 1000 ms and the processor starts
// unprepared and unbypassed.
struct AudioPath : ::testing::Test, AudioPathRig<>
{
    // Every call here prepares the fixture's processor at 48 kHz again, with a 512-sample maximum
    // block unless told otherwise.
    void prepare (int maxBlock = block) { processor.prepareToPlay (rate, maxBlock); }
};

TEST_F (AudioPath, BypassOnFadesLinearlyThenPassesTheInputDelayedByTheLatencyBitExact)
{
    set ("gain", -6.0f);
    prepare();
    // Warm-up with the product heard, so the bypass ramp starts from a fully wet output.
    process (Stereo::constant (4 * block, 1.0f, 1.0f), block);
    // processCalls counts processDsp calls, showing when the product stops running.
    const auto callsBefore = processor.processCalls;

    setBypass (true);
    const auto ramp = process (Stereo::constant (4 * block, 1.0f, 1.0f), block);

    // The k-th ramp sample has wet share 1 - (k + 1) / 1440, so k = 719 gives 0.5 and the last
    // sample reaches 0.
    for (int k = 0; k < bypassRamp; ++k)
        ASSERT_NEAR (wetShare (ramp.channel[0][(size_t) k]), 1.0f - (float) (k + 1) / bypassRamp, 2e-4f) << k;

    const auto input = Stereo::noise (20 * block, 7);
    const auto callsAfterRamp = processor.processCalls;
    const auto output = process (input, block);

    // 1440 ramp samples take 512 + 512 + 416, so processDsp runs in exactly three bypassed blocks.
    EXPECT_EQ (callsAfterRamp, callsBefore + 3) << "the ramp ends in the third block";
    EXPECT_EQ (processor.processCalls, callsAfterRamp) << "processDsp ran while bypassed";
    // Once bypass completes, the flag is set, so the next processed block is treated as a first
    // block.
    EXPECT_TRUE (processor.internalsForTests().firstBlock);

    // From the latency on, every sample is the input 64 samples earlier, compared bit for bit; the
    // first 64 still come from the previous input.
    for (int c = 0; c < 2; ++c)
        for (int i = latency; i < input.size(); ++i)
            ASSERT_EQ (output.channel[c][(size_t) i], input.channel[c][(size_t) (i - latency)]) << c << ", " << i;
}

TEST_F (AudioPath, BypassOffGivesTheLatencyOfDryThenTheLinearRamp)
{
    set ("gain", -6.0f);
    setBypass (true);
    prepare();
    process (Stereo::constant (4 * block, 1.0f, 1.0f), block);
    // Bypassed from preparation on, the product never ran.
    ASSERT_EQ (processor.processCalls, 0);

    setBypass (false);
    const auto out = process (Stereo::constant (6 * block, 1.0f, 1.0f), block);

    // Exactly dry for the first 64 samples: the ramp waits until the product's delayed output is
    // available.
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ (out.channel[0][(size_t) i], 1.0f) << "not dry during the latency at " << i;

    // The ramp starts at sample 64 with share 1/1440 and rises by 1/1440 per sample.
    for (int k = 0; k < bypassRamp; ++k)
        ASSERT_NEAR (wetShare (out.channel[1][(size_t) (latency + k)]), (float) (k + 1) / bypassRamp, 2e-4f) << k;

    // From sample 64 + 1440 = 1504 the output is the product's signal alone, exactly productGain.
    for (int i = latency + bypassRamp; i < out.size(); ++i)
        ASSERT_EQ (out.channel[0][(size_t) i], productGain) << i;
}

TEST_F (AudioPath, FirstProcessedBlockAfterBypassIsAFirstBlockAndALatencyRiseInItLengthensTheMute)
{
    set ("gain", -6.0f);
    setBypass (true);
    prepare();
    process (Stereo::constant (2 * block, 1.0f, 1.0f), block);

    // Raised from 64 to 96 while bypassed, so the product only takes it up in the block below.
    set ("delay", 96.0f);   // the product takes it up in its next processed block
    setBypass (false);
    const auto out = process (Stereo::constant (block, 1.0f, 1.0f), block);

    EXPECT_TRUE (processor.lastProcessWasFirstBlock);
    // The mute now lasts 96 samples instead of 64, and the ramp's first step lands on sample 96.
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ (out.channel[0][(size_t) i], 1.0f) << i;
    EXPECT_NEAR (wetShare (out.channel[0][96]), 1.0f / bypassRamp, 2e-4f);
}

TEST_F (AudioPath, DeltaLeavesOnlyWhatTheProductChanges)
{
    prepare();
    const auto input = Stereo::noise (8 * block, 3);
    // The first pass fills the delays, so the delta pass starts from a running state.
    process (input, block);

    processor.deltaEnabled = true;
    const auto processedDelta = process (input, block);

    // With the product left at its default settings, the delta is near zero; anything else means
    // dry and wet are out of step. The first 960 samples are skipped for the delta ramp.
    for (int c = 0; c < 2; ++c)
        for (int i = deltaRamp; i < input.size(); ++i)
            ASSERT_LT (std::abs (processedDelta.channel[c][(size_t) i]), 1e-6f) << "dry and wet misaligned at " << i;

    // One bypassed pass completes the bypass ramp; the second one's delta must be exactly zero.
    setBypass (true);
    process (input, block);
    const auto bypassedDelta = process (input, block);

    for (int c = 0; c < 2; ++c)
        for (auto x : bypassedDelta.channel[c])
            ASSERT_EQ (x, 0.0f);
}

TEST_F (AudioPath, NonFiniteAndHugeInputIsSanitisedBeforeAnythingSeesIt)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float in, expected; };
    // NaN and both infinities become 0; magnitudes beyond 1e6 are clamped to ±1e6.
    const Case cases[] { { nan, 0.0f }, { inf, 0.0f }, { -inf, 0.0f }, { 3.0e6f, 1.0e6f }, { -3.0e6f, -1.0e6f } };

    // The fixture's processor is reused for both passes and prepared again each time.
    for (const auto bypassed : { true, false })
    {
        setBypass (bypassed);
        prepare();
        auto input = Stereo::constant (4 * block, 0.25f, -0.25f);

        // Cases alternate channels at samples 100, 300, 500, 700 and 900, far enough apart to be
        // read back one by one.
        for (size_t k = 0; k < std::size (cases); ++k)
            input.channel[k % 2][100 + 200 * k] = cases[k].in;

        const auto output = process (input, block);

        for (int c = 0; c < 2; ++c)
            for (auto x : output.channel[c])
                ASSERT_TRUE (std::isfinite (x)) << (bypassed ? "bypassed" : "processed");

        // Each sanitised value must appear unchanged one latency later, bypassed or processed.
        for (size_t k = 0; k < std::size (cases); ++k)
            EXPECT_EQ (output.channel[k % 2][100 + 200 * k + latency], cases[k].expected)
                << (bypassed ? "bypassed " : "processed ") << k;
    }

    // The meter peaked at the clamped 1e6, not 3e6, so metering sees the sanitised input; exchange
    // also clears the peak.
    EXPECT_EQ (processor.inputMeter.peak[0].exchange (0.0f), 1.0e6f);
}

/** Runs noise, requests a reset `afterMs` after the last block and returns the next blocks. */
Stereo runResetAfter (juce::uint32 afterMs, float (&lastBefore)[2])
{
    // A rig of its own per run, so both runs start from the same state and the same seeds.
    AudioPathRig<> rig;
    rig.processor.prepareToPlay (rate, block);
    const auto before = rig.process (Stereo::noise (3 * block, 11), block);
    lastBefore[0] = before.channel[0].back();
    lastBefore[1] = before.channel[1].back();

    // The reset comes first; the clock then moves on, and the next block sees that much time since
    // the last one.
    rig.processor.reset();
    ManualClock::advance (afterMs);
    // 128-sample blocks make the 336-sample declick span three blocks (384 samples).
    return rig.process (Stereo::noise (4 * 128, 12), 128);
}

TEST (AudioPathDeclick, AResetWithin100msStartsAtTheLastSampleAndFadesTheStepOut)
{
    float lastBefore[2], unused[2];
    // 50 ms falls inside the 100 ms window and gets the declick; the 150 ms run, with identical
    // input, is the plain reference.
    const auto declicked = runResetAfter (50, lastBefore);
    const auto plain = runResetAfter (150, unused);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_FLOAT_EQ (declicked.channel[c][0], lastBefore[c]);
        ASSERT_NE (plain.channel[c][0], lastBefore[c]) << "the test needs a step to remove";

        // The jump the declick hides, from the last pre-reset sample to the plain run's first
        // sample.
        const auto step = lastBefore[c] - plain.channel[c][0];

        // Spread over three 128-sample blocks, a raised cosine that ends at declickLength.
        for (int i = 0; i < plain.size(); ++i)
        {
            // The shape falls from 1 at i = 0 through 0.5 at i = 168 to 0 at 336, so the two runs
            // differ only by the faded step.
            const auto shape = i < declickLength
                                   ? 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) i / declickLength))
                                   : 0.0f;
            ASSERT_NEAR (declicked.channel[c][(size_t) i] - plain.channel[c][(size_t) i], step * shape, 1e-6f)
                << c << ", " << i;
        }
    }
}

/** A gap of 300 ms between blocks, with the play head in one of these states. */
enum class GapKind { continuous, jumped, stopped, offline };

// One transport case and whether the processor should reset, and then fade the product back in.
struct GapCase
{
    GapKind kind;
    bool expectReset;
    bool expectFade;
    const char* name;
};

TEST (AudioPathGap, ResetAndFadeFollowTheTransport)
{
    const GapCase cases[] {
        { GapKind::continuous, true, true, "continuous" },
        { GapKind::jumped, true, false, "jumped" },
        { GapKind::stopped, true, false, "stopped" },
        { GapKind::offline, false, false, "offline" },
    };

    for (const auto& c : cases)
    {
        AudioPathRig<> rig;
        rig.set ("gain", -6.0f);
        rig.head.playing = true;
        // Playing from sample 48000, so the play head has a position before the gap.
        rig.head.samplePosition = 48000;
        // Offline rendering is flagged as non-realtime before preparation.
        rig.processor.setNonRealtime (c.kind == GapKind::offline);
        rig.processor.prepareToPlay (rate, block);
        rig.process (Stereo::constant (8 * block, 1.0f, 1.0f), block);
        const auto resetsBefore = rig.processor.resetCalls;

        ManualClock::advance (300);
        // 0.3 * 48000 = 14400 samples, exactly the time the clock advanced.
        const auto gapSamples = (juce::int64) (0.3 * rate);
        // Continuous and offline move the play head by just the gap; jumped moves it ten times as
        // far, and stopped halts the transport.
        if (c.kind == GapKind::continuous || c.kind == GapKind::offline)
            rig.head.samplePosition += gapSamples;
        else if (c.kind == GapKind::jumped)
            rig.head.samplePosition += 10 * gapSamples;
        else
            rig.head.playing = false;

        const auto out = rig.process (Stereo::constant (4 * block, 1.0f, 1.0f), block);

        EXPECT_EQ (rig.processor.resetCalls, resetsBefore + (c.expectReset ? 1 : 0)) << c.name;

        // Without a reset, the steady-state product output carries on unchanged across the gap.
        if (! c.expectReset)
        {
            for (auto x : out.channel[0])
                ASSERT_EQ (x, productGain) << c.name;
            continue;
        }

        // The restarted product and the cleared dry delay both give silence for the latency.
        for (int i = 0; i < latency; ++i)
            ASSERT_EQ (out.channel[0][(size_t) i], 0.0f) << c.name << " " << i;

        if (c.expectFade)
        {
            // Every 97th ramp sample is checked against the bypass ramp restarting after the 64
            // silent samples.
            for (int k = 0; k < bypassRamp; k += 97)
                EXPECT_NEAR (wetShare (out.channel[0][(size_t) (latency + k)]), (float) (k + 1) / bypassRamp, 2e-4f)
                    << c.name << " " << k;
        }
        else
        {
            // A jump or a stop resets without a fade: the first sample after the latency is
            // already fully wet.
            EXPECT_EQ (out.channel[0][latency], productGain) << c.name;
        }
    }
}

TEST_F (AudioPath, BlocksOfAnyLengthGiveTheSameDelayedSignal)
{
    prepare();
    const auto input = Stereo::noise (40 * block, 5);
    juce::Random random (42);

    for (const auto bypassed : { false, true })
    {
        setBypass (bypassed);
        prepare();
        Stereo output;
        juce::MidiBuffer midi;

        for (int start = 0; start < input.size();)
        {
            // Lengths from 0 to 1024 inclusive, so empty blocks and blocks twice the prepared size
            // both occur.
            const auto length = juce::jmin (input.size() - start, random.nextInt ({ 0, 2 * block + 1 }));
            juce::AudioBuffer<float> buffer (2, length);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.channel[c].data() + start, length);
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                output.channel[c].insert (output.channel[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + length);
            start += length;
        }

        // However the input was split, the output is the input delayed by exactly 64 samples,
        // bypassed or processed.
        for (int c = 0; c < 2; ++c)
            for (int i = latency; i < input.size(); ++i)
                ASSERT_EQ (output.channel[c][(size_t) i], input.channel[c][(size_t) (i - latency)])
                    << (bypassed ? "bypassed " : "processed ") << i;
    }
}

TEST_F (AudioPath, AZeroLengthBlockKeepsTheBlockEndButTakesItsPosition)
{
    prepare();
    head.playing = true;
    head.samplePosition = 1000;
    process (Stereo::noise (block, 1), block);
    // State captured after an ordinary block, for comparison after the empty one.
    const float last[2] { processor.internalsForTests().lastOutput[0], processor.internalsForTests().lastOutput[1] };
    const auto time = processor.internalsForTests().lastBlockTime;

    ManualClock::advance (20);
    // Both clock and position move, so any update the empty block makes would show.
    head.samplePosition = 5000;
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);

    // The empty block leaves the last output and block time as they were, yet takes 5000 as the
    // expected host position.
    EXPECT_EQ (processor.internalsForTests().lastOutput[0], last[0]);
    EXPECT_EQ (processor.internalsForTests().lastOutput[1], last[1]);
    EXPECT_EQ (processor.internalsForTests().lastBlockTime, time);
    EXPECT_EQ (processor.internalsForTests().expectedHostPosition, 5000);
}

//==============================================================================
/** A pass-through product that reports whatever latency a test gives it. */
struct LatencyProbe : corvel::CorvelProcessor
{
    LatencyProbe() : CorvelProcessor ({}, "Probe", {}) {}

    // Reported through setLatency whenever the probe is prepared.
    int latencyAtPrepare = 0;
    // What the probe returns as its own latency; the last test below uses -1 as well as real
    // values.
    int ownAnswer = -1;

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void prepareDsp (double, int) override { setLatency (latencyAtPrepare); }
    // Does nothing, so the heard output equals the input.
    void processDsp (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*) override {}
    int currentLatencySamples() const override { return ownAnswer; }
};

// Same rig as AudioPath, with the probe as the product.
struct Latency : ::testing::Test, AudioPathRig<LatencyProbe>
{
};

TEST_F (Latency, ChangesJumpWhileOnlyTheProcessedSignalIsHeardAndCrossfadeOtherwise)
{
    // expectFade is true where the dry signal can be heard: bypassed, or mixed into the delta.
    struct Case { bool bypassed, delta; bool expectFade; const char* name; };
    const Case cases[] {
        { false, false, false, "processed, delta off" },
        { true, false, true, "bypassed" },
        { false, true, true, "delta on" },
    };

    for (const auto& c : cases)
    {
        setBypass (c.bypassed);
        processor.deltaEnabled = c.delta;
        processor.latencyAtPrepare = 0;
        processor.prepareToPlay (rate, block);
        process (Stereo::noise (4 * block, 2), block);

        // The dry delay takes the new 64 samples at once; where the dry is heard, a 480-sample (10
        // ms) crossfade is started as well.
        processor.setLatency (64);
        EXPECT_EQ (processor.internalsForTests().dryDelaySamples, 64) << c.name;
        EXPECT_EQ (processor.internalsForTests().dryDelayFadeRemaining, c.expectFade ? 480 : 0) << c.name;
    }
}

TEST_F (Latency, ASecondChangeDuringTheCrossfadeWaitsAndAThirdReplacesIt)
{
    setBypass (true);
    processor.prepareToPlay (rate, block);
    process (Stereo::noise (block, 2), block);

    // The second call arrives during the first crossfade and waits as pending; the third replaces
    // it.
    processor.setLatency (64);
    processor.setLatency (96);
    EXPECT_EQ (processor.internalsForTests().dryDelayPending, 96);
    processor.setLatency (128);
    EXPECT_EQ (processor.internalsForTests().dryDelayPending, 128);

    // 480 samples finish the first crossfade, which starts the pending change with a crossfade of
    // its own.
    process (Stereo::noise (480, 3), 480);
    EXPECT_EQ (processor.internalsForTests().dryDelaySamples, 128);
    EXPECT_EQ (processor.internalsForTests().dryDelayFadeRemaining, 480) << "the waiting change starts when the first ends";
}

TEST_F (Latency, ALatencyBeyondTheDryLimitIsReportedInFullButDelaysBy65536)
{
    setBypass (true);
    processor.latencyAtPrepare = 100000;
    processor.prepareToPlay (rate, block);

    // The host is told the full latency while the dry delay stops at 65536.
    EXPECT_EQ (processor.getLatencySamples(), 100000);
    EXPECT_EQ (processor.internalsForTests().dryDelaySamples, 65536);

    const auto input = Stereo::noise (70000, 9);
    const auto output = process (input, block);
    // The first 65536 outputs are silence from the emptied delay, then the input follows 65536
    // samples late.
    for (int i = 0; i < input.size(); ++i)
        ASSERT_EQ (output.channel[0][(size_t) i], i < 65536 ? 0.0f : input.channel[0][(size_t) (i - 65536)]) << i;
}

TEST_F (Latency, TheHostKeepsTheProductsOwnAnswerOutsidePreparation)
{
    processor.latencyAtPrepare = 30;
    processor.ownAnswer = 10;
    processor.prepareToPlay (rate, block);
    // Preparation reports latencyAtPrepare even though the probe answers 10.
    EXPECT_EQ (processor.getLatencySamples(), 30) << "preparation reports unconditionally";

    // The internal latency follows setLatency, but the host keeps 30 while the probe's answer is
    // 10.
    processor.setLatency (20);
    EXPECT_EQ (processor.getLatencySamples(), 30);
    EXPECT_EQ (processor.internalsForTests().latencySamples, 20);

    // When the probe's answer matches the new value, the host gets it.
    processor.ownAnswer = 40;
    processor.setLatency (40);
    EXPECT_EQ (processor.getLatencySamples(), 40);

    // With an answer of -1 the host takes the value given to setLatency.
    processor.ownAnswer = -1;
    processor.setLatency (50);
    EXPECT_EQ (processor.getLatencySamples(), 50);
}

TEST_F (AudioPath, ALatencyRiseDuringPlaybackFadesOutFromTheCurrentGainThenMutesThenFadesIn)
{
    set ("gain", -6.0f);
    setBypass (true);
    prepare();
    process (Stereo::constant (4 * block, 1.0f, 1.0f), block);

    setBypass (false);
    // Two processed blocks track 1024 samples of latency.
    process (Stereo::constant (2 * block, 1.0f, 1.0f), block);
    ASSERT_EQ (processor.internalsForTests().latencyTrackedSamples, 1024);

    // The ramp has run 960 of its 1440 steps after the 64-sample mute: a wet share of 2/3.
    const auto startGain = processor.internalsForTests().wetGain;
    ASSERT_NEAR (startGain, 960.0f / bypassRamp, 1e-4f);

    set ("delay", 1300.0f);
    const auto out = process (Stereo::constant (block, 1.0f, 1.0f), block);

    // extra = 1300 - 1024 = 276; q = 480 / 4 = 120: a 120-sample fade, then 156 samples of mute.
    // The product's output is silence until its longer delay has filled, which is what the mute hides.
    for (int k = 1; k <= 120; ++k)
    {
        const auto expected = startGain * 0.5f * (1.0f + std::cos (juce::MathConstants<float>::pi * (float) k / 120.0f));
        ASSERT_NEAR (1.0f - out.channel[0][(size_t) (k - 1)], expected, 1e-5f) << k;
    }

    // Samples 120 to 275 are the mute: exactly dry.
    for (int i = 120; i < 276; ++i)
        ASSERT_EQ (out.channel[0][(size_t) i], 1.0f) << i;

    // From sample 276 the bypass ramp starts over at 1/1440.
    for (int k = 0; k < block - 276; ++k)
        ASSERT_NEAR (wetShare (out.channel[0][(size_t) (276 + k)]), (float) (k + 1) / bypassRamp, 2e-4f) << k;
}

TEST_F (AudioPath, ALatencyRiseWithinTheTrackedSamplesChangesOnlyTheDelay)
{
    setBypass (true);
    prepare();
    process (Stereo::constant (2 * block, 1.0f, 1.0f), block);
    setBypass (false);
    process (Stereo::constant (2 * block, 1.0f, 1.0f), block);

    // 264 lies within the 1024 tracked samples, so neither fade nor mute starts; only the latency
    // and dry delay change.
    set ("delay", 264.0f);
    process (Stereo::constant (block, 1.0f, 1.0f), block);

    EXPECT_EQ (processor.internalsForTests().wetFadeRemaining, 0);
    EXPECT_EQ (processor.internalsForTests().wetMuteSamples, 0);
    EXPECT_EQ (processor.internalsForTests().latencySamples, 264);
    EXPECT_EQ (processor.internalsForTests().dryDelaySamples, 264);
}

TEST_F (AudioPath, OneNonFiniteProductSampleNeverSticksInTheLevelMatch)
{
    set ("gain", -6.0f);
    prepare();
    processor.levelMatchEnabled = true;
    // Two seconds of noise give the level match time to settle.
    process (Stereo::noise (2 * (int) rate, 3), block);

    processor.emitOneNaN = true;
    const auto poisoned = process (Stereo::noise (block, 4), block);
    // The product's NaN reaches this block's output; the rest checks that it leaves no trace
    // afterwards.
    ASSERT_TRUE (std::isnan (poisoned.channel[0][0]));

    const auto expectFinite = [] (const Stereo& output, const char* when)
    {
        for (const auto& channel : output.channel)
            for (size_t i = 0; i < channel.size(); ++i)
                ASSERT_TRUE (std::isfinite (channel[i])) << when << ", sample " << i;
    };

    // RMS of one channel from `from` to the end, skipping the settling second.
    const auto rms = [] (const std::vector<float>& x, size_t from)
    {
        double sum = 0.0;
        for (auto i = from; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (x.size() - from));
    };

    // Matching goes on: the product's 6 dB loss is still made up.
    const auto input = Stereo::noise (3 * (int) rate, 5);
    const auto matched = process (input, block);
    expectFinite (matched, "matching on");
    // Over the last two seconds the matched output is within 0.5 dB of the input.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (matched.channel[0], (size_t) rate) / rms (input.channel[0], (size_t) rate)),
                 0.0, 0.5);

    processor.reset();
    expectFinite (process (Stereo::noise ((int) rate, 6), block), "after a host reset");

    // Switched off, the gain glides home and the product's own signal comes out untouched.
    processor.levelMatchEnabled = false;
    // Twenty seconds for the matching gain to return to unity.
    process (Stereo::noise (20 * (int) rate, 7), block);
    const auto plainInput = Stereo::noise (4 * block, 8);
    const auto plain = process (plainInput, block);

    // Bit exact: the delayed input times productGain, with no matching gain left.
    for (int c = 0; c < 2; ++c)
        for (size_t i = latency; i < plain.channel[c].size(); ++i)
            ASSERT_EQ (plain.channel[c][i], plainInput.channel[c][i - latency] * productGain) << c << ", " << i;
}

/** The BS.1770 loudness of samples [from, to) of both channels, in LUFS. */
double kWeightedLoudness (const Stereo& signal, int from, int to)
{
    corvel::KWeightingFilter filter;
    filter.prepare (rate);
    double energy = 0.0;

    // The filter runs from sample 0 so it has settled by `from`; only samples from there on add
    // energy.
    for (int i = 0; i < to; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto weighted = filter.processSample (c, (double) signal.channel[c][(size_t) i]);

            if (i >= from)
                energy += weighted * weighted;
        }
    }

    // Both channels' energy is summed, then divided by the frame count.
    return -0.691 + 10.0 * std::log10 (energy / (to - from));
}

TEST_F (AudioPath, AltClickComparesTheDrySignalWithTheProcessedSignalAtTheDrysLoudness)
{
    // +11 dB makes the level difference that matching must remove.
    set ("gain", 11.0f);
    prepare();
    process (Stereo::noise ((int) rate, 1), block);

    // The dry side: the processed signal is computed, not heard, and measured all along.
    EXPECT_TRUE (processor.flipBypassCompare());
    // Starting the compare switches level matching on.
    EXPECT_TRUE (processor.levelMatchEnabled);
    const auto callsBefore = processor.processCalls;
    const auto dryInput = Stereo::noise ((int) rate, 2);
    const auto dry = process (dryInput, block);
    // processDsp runs in every dry-side block: 48000 / 512 = 93.75, so 94 blocks.
    EXPECT_EQ (processor.processCalls - callsBefore, (int) rate / block + 1);

    // After the 1440-sample ramp and the latency, the dry side is the input delayed by 64, bit
    // exact.
    for (int c = 0; c < 2; ++c)
        for (int i = bypassRamp + latency; i < dry.size(); ++i)
            ASSERT_EQ (dry.channel[c][(size_t) i], dryInput.channel[c][(size_t) (i - latency)]) << c << ", " << i;

    // The processed side comes back matched at once, not half a second later.
    EXPECT_FALSE (processor.flipBypassCompare());
    EXPECT_TRUE (processor.levelMatchEnabled);
    const auto input = Stereo::noise ((int) rate / 2, 3);
    const auto processed = process (input, block);
    const auto measured = [&] (const Stereo& signal, int offset)
    {
        // Both windows skip the ramp; the processed one is shifted by the latency so it covers the
        // same input samples.
        return kWeightedLoudness (signal, bypassRamp + offset, input.size() - latency + offset);
    };
    EXPECT_NEAR (measured (processed, latency), measured (input, 0), 0.5);

    // Each flip toggles the compare, so a third flip returns to the dry side.
    EXPECT_TRUE (processor.flipBypassCompare()) << "a third Alt-click is the dry side again";
    EXPECT_TRUE (processor.isBypassCompareActive());
}
} // namespace
