/*
 * Measures the whole processor's audible behaviour through the Engine harness and signal helpers.
 * Sine probes check frequency response against a table, the transparency of the oversampler, type
 * crossfades, LFO periods, tempo sync and stereo spread, and how far the envelope opens the
 * filter. Noise checks that a dry mix is an exact delay, that latency changes behave, that
 * dry-signal copies are limited, that live values are published, and that factory presets load and
 * repeat. Each measurement calls engine.prepare after setting parameters, so every run starts from
 * cleared filter state.
 */
#include "ZephraHarness.h"

#include "plugin/OversamplerBank.h"

#include <gtest/gtest.h>

namespace zephra::test
{
namespace
{
//==============================================================================
// Response through the whole plug-in, normalised against an open LP12 at 20 kHz so the
// oversampler's own passband drops out.
constexpr float probeAmplitude = 0.1f;

// Prepares after setting type, cutoff and resonance, plays 0.7 s of sine and measures the probe's
// amplitude over the tail only, so start-up and latency are left out. The window holds ceil(0.2 *
// f) whole probe periods, rounded to a sample. At 250 Hz and 48 kHz that is 50 periods, or 9600
// samples.
double measuredGain (Engine& engine, int type, float cutoff, float resonance, double probeHz)
{
    engine.set (ids::type, (float) type);
    engine.set (ids::cutoff, cutoff);
    engine.set (ids::resonance, resonance);
    engine.prepare();

    const auto rate = engine.sampleRate;
    const auto length = (int) (0.7 * rate);
    const auto window = (int) std::lround (std::ceil (0.2 * probeHz) * rate / probeHz);
    auto buffer = sine (probeHz, rate, length, probeAmplitude);
    engine.process (buffer);
    return amplitudeAt (buffer, 0, probeHz, rate, length - window, window);
}

// The open LP12 at 20 kHz is measured at the same probe frequency, so the ratio in dB leaves only
// the filter under test. The Engine is reused, and each measurement re-prepares it.
double normalisedDb (Engine& engine, int type, float cutoff, float resonance, double probeHz)
{
    const auto open = measuredGain (engine, toIndex (FilterType::lp12), 20000.0f, 0.0f, probeHz);
    return toDb (measuredGain (engine, type, cutoff, resonance, probeHz) / open);
}

struct ResponseRow
{
    FilterType type;
    // Expected dB relative to the open reference, at the five probes of the test below.
    double db[5];   // at fc/4, fc/2, fc, 2fc, 4fc
};

// Sentinel for cells where no exact gain is expected, only a deep null. It is compared by == with
// the same constant.
constexpr double notchNull = -1000.0;

constexpr ResponseRow responseRows[] {
    { FilterType::lp24,  { -0.20, -0.80, -3.01, -9.79, -24.22 } },
    { FilterType::lp12,  { -0.02, -0.26, -3.01, -12.31, -24.12 } },
    { FilterType::hp12,  { -24.12, -12.31, -3.01, -0.26, -0.02 } },
    { FilterType::band,  { -9.05, -3.27, 0.00, -3.28, -9.06 } },
    { FilterType::notch, { -0.58, -2.76, notchNull, -2.76, -0.58 } },
};

TEST (ProcessorResponse, MatchesTheFilterTableAtOneKilohertz)
{
    Engine engine (48000.0, 512);
    // fc/4 to 4fc around the 1 kHz cutoff used for every row.
    constexpr double probes[] { 250.0, 500.0, 1000.0, 2000.0, 4000.0 };

    for (auto& row : responseRows)
    {
        for (int i = 0; i < 5; ++i)
        {
            const auto db = normalisedDb (engine, toIndex (row.type), 1000.0f, 0.0f, probes[i]);

            // Null cells need only to be below -30 dB. Every other cell must be within 0.3 dB of
            // the table.
            if (row.db[i] == notchNull)
                EXPECT_LT (db, -30.0) << "type " << toIndex (row.type) << " at " << probes[i];
            else
                EXPECT_NEAR (db, row.db[i], 0.3) << "type " << toIndex (row.type) << " at " << probes[i];
        }
    }
}

// Without the warp an LP12 set to 20 kHz would be about 1.5 dB down at 16 kHz at 44.1 kHz.
TEST (ProcessorResponse, OpenLowPassAtTheTopIsTransparentAtSixteenKilohertz)
{
    constexpr double rate = 44100.0, probe = 16000.0;
    Engine engine (rate, 512);
    // wet is the full processor with an LP12 at 20 kHz, probed at 16 kHz at 44.1 kHz.
    const auto wet = measuredGain (engine, toIndex (FilterType::lp12), 20000.0f, 0.0f, probe);

    OversamplerBank bank;
    bank.prepare (2, 512);
    bank.setFactor (2);
    // 8820 samples are 0.2 s, which is exactly 3200 periods of 16 kHz at 44.1 kHz.
    const auto length = (int) (0.7 * rate), window = 8820;
    auto buffer = sine (probe, rate, length, probeAmplitude);

    // The bank alone, in 512-sample blocks, gives the oversampler round trip without the filter.
    // The wet/roundTrip ratio then isolates the filter's own loss at 16 kHz.
    for (int start = 0; start < length; start += 512)
    {
        auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) start,
                                                                       (size_t) std::min (512, length - start));
        bank.processUp (block);
        bank.processDown (block);
    }

    const auto roundTrip = amplitudeAt (buffer, 0, probe, rate, length - window, window);
    EXPECT_NEAR (toDb (wet / roundTrip), 0.0, 0.1);
}

//==============================================================================
// Type changes crossfade linearly over 10 ms; a change during the fade waits for its end.
TEST (ProcessorCrossfade, BandToNotchFallsLinearlyAndASecondChangeWaits)
{
    constexpr double rate = 48000.0;
    // 48 samples at 48 kHz are one period of the 1 kHz probe, so each block's RMS covers a whole
    // cycle.
    constexpr int block = 48;               // one period of the probe, 1 ms
    constexpr int settleBlocks = 200;
    constexpr int blocksAfter = 30;

    // reference stays on band throughout, and faded is divided by it block by block.
    Engine faded (rate, block), reference (rate, block);

    for (auto* e : { &faded, &reference })
    {
        e->set (ids::type, (float) toIndex (FilterType::band));
        e->set (ids::cutoff, 1000.0f);
        e->prepare();
    }

    const auto latency = faded.processor->getLatencySamples();
    // The latency is added so the last measured block, shifted by the latency, still lies inside
    // the rendered signal.
    const auto length = (settleBlocks + blocksAfter) * block + latency;
    auto input = sine (1000.0, rate, length, 0.25f);
    auto a = input, b = input;

    juce::MidiBuffer midi;
    for (int j = 0; j * block < length; ++j)
    {
        // Band to notch at block 200. Five blocks later, halfway through the 10 ms fade, a second
        // change to LP12 is requested.
        if (j == settleBlocks)
            faded.set (ids::type, (float) toIndex (FilterType::notch));
        if (j == settleBlocks + 5)
            faded.set (ids::type, (float) toIndex (FilterType::lp12));

        const auto n = std::min (block, length - j * block);
        // Views onto a and b at the block's offset with no copy, so both engines write straight
        // into their whole-signal buffers.
        juce::AudioBuffer<float> viewA (a.getArrayOfWritePointers(), 2, j * block, n);
        juce::AudioBuffer<float> viewB (b.getArrayOfWritePointers(), 2, j * block, n);
        faded.processor->processBlock (viewA, midi);
        reference.processor->processBlock (viewB, midi);
    }

    // RMS ratio of block j after the change, shifted by the latency to where that block's output
    // appears.
    auto ratio = [&] (int j)
    {
        const auto start = (settleBlocks + j) * block + latency;
        return a.getRMSLevel (0, start, block) / b.getRMSLevel (0, start, block);
    };

    // Band passes 1 kHz at 0 dB and the notch nulls it, so a linear fade gives 1 - (j + 0.5) / 10
    // at each block's midpoint. That is 0.95 for block 0 and 0.05 for block 9.
    for (int j = 0; j < 10; ++j)
        EXPECT_NEAR (ratio (j), 1.0 - (j + 0.5) / 10.0, 0.05) << "block " << j << " after the change";

    // If LP12 starts fading in only at block 10, that block is about 0.05 * 0.707, roughly 0.035.
    EXPECT_LT (ratio (10), 0.1) << "the waiting change started before the fade ended";
    // LP12 at its own cutoff is -3.01 dB, which is sqrt(0.5) of band's level.
    EXPECT_NEAR (ratio (blocksAfter - 1), std::sqrt (0.5), 0.05) << "the waiting change was never taken";
}

//==============================================================================
// A square LFO at full depth moves an LP12 at 1 kHz between 16 kHz and 62.5 Hz; a 4 kHz probe
// then reads the LFO as an on-off envelope.
struct LfoRun
{
    // Per-channel running peak of the probe, one value per sample.
    std::vector<float> envelope[2];
    double sampleRate;

    // Returns the time in seconds of each sample where the envelope crosses the threshold in the
    // chosen direction.
    std::vector<double> crossings (int channel, bool rising, double threshold) const
    {
        std::vector<double> times;
        const auto& e = envelope[channel];

        for (size_t i = 1; i < e.size(); ++i)
            if (rising ? (e[i - 1] < threshold && e[i] >= threshold) : (e[i - 1] >= threshold && e[i] < threshold))
                times.push_back ((double) i / sampleRate);

        return times;
    }

    double meanPeriod (int channel) const
    {
        // The first rise is the probe starting, not the LFO.
        auto t = crossings (channel, true, 0.05);
        t.erase (std::remove_if (t.begin(), t.end(), [] (double time) { return time < 0.01; }), t.end());
        // Mean spacing is (last - first) / (count - 1). Fewer than two rises give 0, which the
        // spread test reads as a channel that never moved.
        return t.size() < 2 ? 0.0 : (t.back() - t.front()) / (double) (t.size() - 1);
    }
};

// Sets up an LP12 at 1 kHz with a full-depth square LFO, plays a 4 kHz probe and turns each
// channel into a peak envelope.
LfoRun runSquareLfo (Engine& engine, double seconds)
{
    engine.set (ids::type, (float) toIndex (FilterType::lp12));
    engine.set (ids::cutoff, 1000.0f);
    engine.set (ids::lfoShape, (float) toIndex (LfoShape::square));
    engine.set (ids::lfoDepth, 100.0f);
    engine.prepare();

    const auto rate = engine.sampleRate;
    const auto length = (int) (seconds * rate);
    auto buffer = sine (4000.0, rate, length, probeAmplitude);
    engine.process (buffer);

    LfoRun run { {}, rate };
    // 48000 / 4000 = 12 samples. Near the start the window is clipped, so sample 3 uses samples 0
    // to 3.
    constexpr int period = 12;   // of the probe at 48 kHz

    for (int ch = 0; ch < 2; ++ch)
    {
        run.envelope[ch].resize ((size_t) length);
        for (int i = 0; i < length; ++i)
            run.envelope[ch][(size_t) i] = buffer.getMagnitude (ch, std::max (0, i - period + 1), std::min (period, i + 1));
    }

    return run;
}

TEST (ProcessorLfo, PeriodsFreeAndSynced)
{
    struct Case { bool sync; float rateHz; int note; double bpm; double seconds; double period; double tolerance; };
    // Note 11 at 120 BPM gives a quarter note of 0.5 s. Note 0 at 300 BPM gives a quarter of 0.2
    // s, and its 1/64 is 0.2 / 16 = 0.0125 s. Unsynced at 0.5 Hz the period is 2 s, and the note
    // is ignored. Each run lasts long enough to hold several rises.
    constexpr Case cases[] {
        { true,  0.5f, 11, 120.0, 2.3, 0.5,    0.0005 },   // 1/4 at 120 BPM
        { true,  0.5f, 0,  300.0, 0.4, 0.0125, 0.00005 },  // 1/64 at 300 BPM
        { false, 0.5f, 14, 120.0, 6.5, 2.0,    0.002 },    // free
    };

    for (auto& c : cases)
    {
        Engine engine;
        engine.playHead.bpm = c.bpm;
        engine.set (ids::lfoSync, c.sync ? 1.0f : 0.0f);
        engine.set (ids::lfoNote, (float) c.note);
        engine.set (ids::lfoRate, c.rateHz);
        const auto run = runSquareLfo (engine, c.seconds);
        EXPECT_NEAR (run.meanPeriod (0), c.period, c.tolerance) << "period " << c.period;
    }
}

TEST (ProcessorLfo, SyncedPhaseLocksToTheHostPosition)
{
    Engine engine;
    // A 1/16 note is 0.25 quarter, and 10.1 / 0.25 = 40.4 leaves phase 0.4. The fall comes at
    // phase 0.5, which is 0.1 of 0.125 s, or 0.0125 s, assuming a quarter note of 0.5 s.
    engine.playHead.ppqStart = 10.1;   // phase 0.4 of a 1/16 note: the square falls 0.1 cycle later
    engine.set (ids::lfoSync, 1.0f);
    engine.set (ids::lfoNote, 5.0f);
    const auto run = runSquareLfo (engine, 0.1);
    const auto falls = run.crossings (0, false, 0.05);

    ASSERT_FALSE (falls.empty());
    EXPECT_GE (falls.front(), 0.0125);
    // The fall may come up to 3.5 ms late, to cover smoothing and the oversampler's delay, but
    // never early.
    EXPECT_LE (falls.front(), 0.0125 + 0.0035) << "more than the smoothing and oversampler lag";
}

TEST (ProcessorLfo, FullSpreadPutsTheChannelsInAntiphase)
{
    Engine engine;
    engine.set (ids::lfoRate, 2.0f);
    engine.set (ids::stereoPhase, 100.0f);
    const auto run = runSquareLfo (engine, 1.5);
    // The first 0.1 s is skipped so the probe's onset is not counted.
    const auto start = (size_t) (0.1 * run.sampleRate);
    size_t agree = 0;

    // Counts samples where both channels are on the same side of 0.05. In antiphase they should
    // almost never agree.
    for (size_t i = start; i < run.envelope[0].size(); ++i)
        agree += (run.envelope[0][i] > 0.05f) == (run.envelope[1][i] > 0.05f) ? 1u : 0u;

    EXPECT_LT ((double) agree / (double) (run.envelope[0].size() - start), 0.05);
    // Channel 1 must show LFO rises of its own, not just stay off against channel 0's square.
    EXPECT_GT (run.meanPeriod (1), 0.0) << "channel 1 never moved";
}

//==============================================================================
TEST (ProcessorEnvelope, MinusTwentyFourDbfsAtFullAmountOpensTwoOctaves)
{
    constexpr double probe = 4000.0;
    const auto amplitude = (float) juce::Decibels::decibelsToGain (-24.0);
    Engine engine;
    const auto rate = engine.sampleRate;
    const auto length = (int) (1.0 * rate), window = (int) (0.2 * rate);

    // Fast attack and slow release, so the follower sits on the sine's peak instead of drooping
    // between peaks: the level it holds is then the input's -24 dBFS.
    engine.set (ids::envAttack, 0.1f);
    // The attack and release are set in ms.
    engine.set (ids::envRelease, 2000.0f);

    auto render = [&] (float cutoff, float amount)
    {
        engine.set (ids::type, (float) toIndex (FilterType::lp12));
        engine.set (ids::cutoff, cutoff);
        engine.set (ids::envAmount, amount);
        engine.prepare();
        auto buffer = sine (probe, rate, length, amplitude);
        engine.process (buffer);
        return amplitudeAt (buffer, 0, probe, rate, length - window, window);
    };

    // The reference is wide open with no envelope, at the same -24 dBFS level.
    const auto open = render (20000.0f, 0.0f);
    // If full amount at -24 dBFS moves 1 kHz up two octaves to 4 kHz, the probe sits at the new
    // cutoff, where an LP12 is -3 dB.
    EXPECT_NEAR (toDb (render (1000.0f, 100.0f) / open), -3.0, 0.2);
}

//==============================================================================
TEST (ProcessorMix, DryAtZeroMixIsTheInputDelayedExactlyForAnyBlockSize)
{
    constexpr int prepared = 512;

    // These sizes include 1000, which is larger than the prepared 512.
    for (const int blockSize : { 1, 17, 512, 1000 })
    {
        Engine engine (48000.0, prepared);
        engine.set (ids::type, (float) toIndex (FilterType::lp24));
        engine.set (ids::cutoff, 300.0f);
        engine.set (ids::resonance, 90.0f);
        engine.set (ids::lfoDepth, 100.0f);
        engine.set (ids::mix, 0.0f);
        engine.prepare();

        const auto latency = engine.processor->getLatencySamples();
        const auto input = noise (6000, 2, 11);
        auto output = input;
        engine.process (output, blockSize);

        // Exact float comparison. The first latency samples must be zero, and after that output[i]
        // must equal input[i - latency]. With a latency of 6, output[6] equals input[0].
        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                mismatches += output.getSample (ch, i) != (i < latency ? 0.0f : input.getSample (ch, i - latency)) ? 1 : 0;

        EXPECT_EQ (mismatches, 0) << "block size " << blockSize;
    }
}

TEST (ProcessorMix, ALatencyChangeWithoutPreparationRestartsTheDryDelayFromSilence)
{
    Engine reference;
    reference.prepare();
    // The prepared latency of a default Engine, used as the base for the new values.
    const auto prepared = reference.processor->getLatencySamples();

    // The latency is raised by 37, lowered by 5, and set to zero, each after 3000 samples of
    // warm-up, with no prepare in between.
    for (const int newLatency : { prepared + 37, prepared - 5, 0 })
    {
        Engine engine;
        engine.set (ids::mix, 0.0f);
        engine.prepare();
        auto warmUp = noise (3000, 2, 5);
        engine.process (warmUp);

        engine.processor->setLatencySamples (newLatency);
        const auto input = noise (2000, 2, 6);
        auto output = input;
        engine.process (output);

        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                mismatches += output.getSample (ch, i) != (i < newLatency ? 0.0f : input.getSample (ch, i - newLatency)) ? 1 : 0;

        EXPECT_EQ (mismatches, 0) << "latency " << prepared << " -> " << newLatency;
    }
}

TEST (ProcessorMix, CopyDrySignalRefusesMoreThanItHolds)
{
    Engine engine (48000.0, 512);
    engine.prepare();
    auto buffer = noise (512, 2, 3);
    engine.process (buffer);

    juce::AudioBuffer<float> destination (3, 512);
    // After one 512-sample stereo block, copying 2 channels of 512 samples succeeds. One more
    // channel or one more sample makes the call return false.
    EXPECT_TRUE (engine.processor->copyDrySignal (destination, 2, 512));
    EXPECT_FALSE (engine.processor->copyDrySignal (destination, 3, 512));
    EXPECT_FALSE (engine.processor->copyDrySignal (destination, 2, 513));
}

//==============================================================================
TEST (ProcessorLiveValues, CutoffIsLimitedBelowNyquistAndMonoStillPublishes)
{
    struct Case { float cutoff; float expected; };
    // At 44.1 kHz a 20 kHz setting is held to 19845 Hz, which is 0.45 * 44100. Values below that
    // pass unchanged.
    constexpr Case cases[] { { 1000.0f, 1000.0f }, { 19000.0f, 19000.0f }, { 20000.0f, 19845.0f } };

    for (auto& c : cases)
    {
        // The third argument gives a mono engine, checking that live values are published with one
        // channel.
        Engine engine (44100.0, 512, 1);
        engine.set (ids::cutoff, c.cutoff);
        engine.set (ids::lfoRate, 3.0f);
        engine.prepare();
        auto buffer = noise (4096, 1, 5);
        engine.process (buffer);
        // A relative tolerance of 1e-5 of the expected cutoff.
        EXPECT_NEAR (engine.processor->liveCutoffHz.load(), c.expected, c.expected * 1.0e-5f) << c.cutoff;
        // The phase must have moved off zero, and the published rate must be the 3 Hz that was
        // set.
        EXPECT_GT (engine.processor->liveLfoPhase.load(), 0.0f);
        EXPECT_FLOAT_EQ (engine.processor->liveLfoRateHz.load(), 3.0f);
    }
}

//==============================================================================
TEST (ProcessorPresets, LoadedPresetsSetMixAndSync)
{
    Engine engine;
    const auto presets = ZephraProcessor::createFactoryPresets();
    ASSERT_EQ (presets.size(), 11u);

    for (auto& preset : presets)
    {
        ASSERT_TRUE (engine.loadPreset (preset.name)) << preset.name;
        // Only these two presets are expected to turn sync on, and only Metal Comb sets mix below
        // 100, to 60.
        const auto synced = preset.name == "Tempo Wobble" || preset.name == "Random Steps";
        EXPECT_FLOAT_EQ (engine.get (ids::mix), preset.name == "Metal Comb" ? 60.0f : 100.0f) << preset.name;
        EXPECT_EQ (engine.get (ids::lfoSync) > 0.5f, synced) << preset.name;

        for (auto& value : preset.values)
            EXPECT_NEAR (engine.get (value.id), value.value, std::abs (value.value) * 1.0e-4f + 1.0e-4f)
                << preset.name << " " << value.id;
    }
}

TEST (ProcessorPresets, RandomStepsRendersIdenticallyAfterAReset)
{
    Engine engine (48000.0, 512);
    ASSERT_TRUE (engine.loadPreset ("Random Steps"));
    engine.prepare();

    // One second of stereo noise at 0.3 amplitude with seed 21. first, second and steady all start
    // from this same input.
    const auto input = noise (48000, 2, 21, 0.3f);
    auto first = input, second = input, steady = input;
    engine.process (first);

    engine.processor->reset();
    // The host position is moved back to 0 so the second render sees the same timeline as the
    // first.
    engine.playHead.position = 0;
    engine.process (second);

    // The framework's declick shapes the start after a reset; the engine's own output must repeat.
    constexpr int declickMargin = 1024;
    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = declickMargin; i < input.getNumSamples(); ++i)
            mismatches += first.getSample (ch, i) != second.getSample (ch, i) ? 1 : 0;

    EXPECT_EQ (mismatches, 0);

    // The steps must actually move the filter for the comparison to mean anything.
    engine.set (ids::lfoDepth, 0.0f);
    engine.prepare();
    engine.playHead.position = 0;
    engine.process (steady);
    // The half-second RMS from sample 24000 must differ from the zero-depth render by more than
    // 1e-3.
    EXPECT_GT (std::abs (first.getRMSLevel (0, 24000, 24000) - steady.getRMSLevel (0, 24000, 24000)), 1.0e-3f);
}
} // namespace
} // namespace zephra::test
