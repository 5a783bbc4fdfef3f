#include "framework/audio/AnalyzerFifo.h"
#include "framework/ui/analyser/AnalyzerChannel.h"
#include "framework/ui/analyser/AnalyzerEngine.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using corvel::AnalyzerChannel;
using corvel::AnalyzerEngine;
using corvel::AnalyzerFifo;
using corvel::AnalyzerSettings;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr float frameSeconds = 1.0f / 60.0f;
constexpr int samplesPerFrame = 800; // one display frame at 48 kHz
constexpr float binHz = sampleRate / AnalyzerEngine::fftSize;

float powerDb (float p)
{
    return 10.0f * std::log10 (std::max (p, 1.0e-14f));
}

AnalyzerSettings flatSettings (float bandOctaves = 0.0f, float tilt = 0.0f)
{
    AnalyzerSettings s;
    s.tiltDbPerOctave = tilt;
    s.bandwidthOctaves = bandOctaves;
    return s;
}

/** Drives an engine the way the display does: a block of samples, then one update per display frame. */
struct EngineRun
{
    std::function<float()> signal;
    AnalyzerSettings settings = flatSettings();
    AnalyzerEngine engine;
    std::vector<float> block = std::vector<float> (AnalyzerFifo::capacity);

    bool frame (int numSamples = samplesPerFrame, float dt = frameSeconds)
    {
        for (int i = 0; i < numSamples; ++i)
            block[static_cast<size_t> (i)] = signal();

        engine.write (block.data(), numSamples);
        return engine.update (dt, sampleRate, settings);
    }

    void run (float seconds)
    {
        for (int i = 0; i < static_cast<int> (std::round (seconds / frameSeconds)); ++i)
            frame();
    }
};

std::function<float()> sine (double hz, double amplitude = 1.0)
{
    return [hz, amplitude, n = 0.0]() mutable
    {
        return static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * n++ / sampleRate));
    };
}

std::function<float()> noise (float amplitude, juce::int64 seed)
{
    return [amplitude, random = juce::Random (seed)]() mutable { return amplitude * (2.0f * random.nextFloat() - 1.0f); };
}

TEST (AnalyzerEngine, FullScaleSineOnABinReadsZeroDecibels)
{
    for (const auto bin : { 9, 85, 853 })
    {
        const auto hz = static_cast<float> (bin) * binHz;
        EngineRun run;
        run.signal = sine (hz);
        // One narrow display point centred on the bin: it interpolates and shows the bin itself.
        run.engine.setDisplayRange (hz / 1.0001f, hz * 1.0001f, 1);
        run.run (0.5f);

        EXPECT_NEAR (powerDb (run.engine.power[static_cast<size_t> (bin)]), 0.0f, 0.05f) << "bin " << bin;
        EXPECT_NEAR (run.engine.levels[0], 0.0f, 0.05f) << "bin " << bin;
    }
}

TEST (AnalyzerEngine, FindPeakRefinesBetweenBins)
{
    AnalyzerEngine idle;
    EXPECT_EQ (idle.findPeak (100.0f, 1000.0f, sampleRate, false), std::make_pair (0.0f, -140.0f));

    for (const auto bin : { 40.0f, 100.25f, 100.5f, 300.4f, 1200.75f })
    {
        EngineRun run;
        run.signal = sine (bin * binHz, 0.5);
        run.engine.setDisplayRange (20.0f, 20000.0f, 64);
        run.run (0.5f);

        for (const auto hold : { false, true })
        {
            const auto [hz, db] = run.engine.findPeak (bin * binHz / 1.2f, bin * binHz * 1.2f, sampleRate, hold);
            EXPECT_NEAR (hz / binHz, bin, 0.1f) << "bin " << bin << (hold ? " held" : "");
            EXPECT_NEAR (db, -6.02f, 1.0f) << "bin " << bin << (hold ? " held" : "");
        }
    }
}

TEST (AnalyzerEngine, TiltTurnsWhiteNoiseAroundOneKilohertz)
{
    for (const auto tilt : { 0.0f, 4.5f })
    {
        EngineRun run;
        run.signal = noise (0.5f, 7);
        run.settings = flatSettings (0.0f, tilt);
        // Three octave-wide points centred on 500 Hz, 1 kHz and 2 kHz: wide bands average the noise down.
        run.engine.setDisplayRange (500.0f / std::sqrt (2.0f), 2000.0f * std::sqrt (2.0f), 3);
        run.run (1.0f);

        double sums[3] {};
        constexpr int frames = 240;

        for (int f = 0; f < frames; ++f)
        {
            run.frame();
            for (size_t i = 0; i < 3; ++i)
                sums[i] += run.engine.levels[i] / frames;
        }

        EXPECT_NEAR (sums[1] - sums[0], tilt, 0.5) << "tilt " << tilt;
        EXPECT_NEAR (sums[2] - sums[1], tilt, 0.5) << "tilt " << tilt;
    }
}

TEST (AnalyzerEngine, StrongBassLeavesTheHighFrequencyFloorAlone)
{
    // A 0 dBFS 60 Hz sine on top of -80 dBFS noise: above 5 kHz the display must show the noise as if alone.
    constexpr auto noiseAmplitude = 1.0e-4f * 1.7320508f; // uniform noise with an RMS of -80 dBFS

    EngineRun noiseOnly, withBass;
    noiseOnly.signal = noise (noiseAmplitude, 11);
    withBass.signal = [n = noise (noiseAmplitude, 11), s = sine (60.0)]() mutable { return n() + s(); };

    for (auto* run : { &noiseOnly, &withBass })
    {
        run->settings = flatSettings (1.0f / 12.0f, 4.5f);
        run->engine.setDisplayRange (20.0f, 20000.0f, 341);
        run->run (1.0f);
    }

    auto compared = 0;

    for (size_t i = 0; i < 341; ++i)
    {
        const auto fc = 20.0f * std::pow (1000.0f, (static_cast<float> (i) + 0.5f) / 341.0f);

        if (fc > 5000.0f)
        {
            EXPECT_NEAR (withBass.engine.levels[i], noiseOnly.engine.levels[i], 3.0f) << fc << " Hz";
            ++compared;
        }
    }

    EXPECT_GT (compared, 50);
}

TEST (AnalyzerEngine, DigitalSilenceSettlesAndStopsAskingForRepaints)
{
    EngineRun run;
    run.signal = [] { return 0.0f; };
    run.settings = flatSettings (1.0f / 12.0f, 4.5f);
    run.engine.setDisplayRange (20.0f, 20000.0f, 341);

    auto frames = 0;
    while (run.frame() && frames < 600)
        ++frames;

    EXPECT_LT (frames, 600);           // the curve settles exactly, with samples still arriving
    EXPECT_FALSE (run.engine.silent);
    EXPECT_EQ (run.engine.activity, 1.0f);
    EXPECT_FALSE (run.frame());
}

class SilenceTimeline : public ::testing::Test
{
protected:
    SilenceTimeline()
    {
        run.signal = sine (1000.0, 0.5);
        run.engine.setDisplayRange (20.0f, 20000.0f, 100);
        run.run (1.0f);
        held = run.engine.levels;
        top = static_cast<size_t> (std::max_element (held.begin(), held.end()) - held.begin());
    }

    /** Display frames without samples. */
    void quiet (int frames)
    {
        for (int i = 0; i < frames; ++i)
            lastAnswer = run.frame (0);
    }

    EngineRun run;
    std::vector<float> held;
    size_t top = 0; // the point that shows the sine
    bool lastAnswer = false;
};

TEST_F (SilenceTimeline, HoldsThenFallsAt150DecibelsPerSecondThenStops)
{
    // Steady arrivals leave no gap to wait for, so the curve holds for the shortest wait, 0.12 s (7 frames).
    for (int f = 0; f < 7; ++f)
    {
        EXPECT_TRUE (run.frame (0)) << f;
        EXPECT_FALSE (run.engine.silent) << f;
        EXPECT_NEAR (run.engine.levels[top], held[top], 0.5f) << f;
    }

    const auto before = run.engine.levels;
    quiet (1);
    EXPECT_TRUE (run.engine.silent);
    EXPECT_TRUE (lastAnswer);

    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_NEAR (run.engine.levels[i], std::max (before[i] - 2.5f, -140.0f), 1.0e-3f) << i;

    quiet (30);
    EXPECT_EQ (run.engine.activity, 0.0f);

    for (size_t i = 0; i < before.size(); ++i)
    {
        ASSERT_EQ (run.engine.levels[i], -140.0f) << i;
        ASSERT_EQ (run.engine.peaks[i], -140.0f) << i;
    }

    quiet (1);
    EXPECT_FALSE (lastAnswer);
}

TEST_F (SilenceTimeline, ResumingDuringTheFallCarriesOnWithoutAReset)
{
    quiet (8 + 18); // silent, then 0.3 s of the fall
    ASSERT_GT (run.engine.activity, 0.0f);
    const auto fallen = run.engine.levels[top];
    const auto ring = run.engine.ring;

    EXPECT_TRUE (run.frame (100)); // too few samples for a frame: the old spectrum still drives the levels
    EXPECT_FALSE (run.engine.silent);
    EXPECT_EQ (run.engine.activity, 1.0f);
    EXPECT_TRUE (run.engine.hasFrame);
    EXPECT_GT (run.engine.levels[top], fallen);

    auto changed = 0;
    for (size_t i = 0; i < ring.size(); ++i)
        changed += ring[i] != run.engine.ring[i] ? 1 : 0;
    EXPECT_LE (changed, 100); // only the new samples: the ring was kept
}

TEST_F (SilenceTimeline, ResumingAfterTheFallStartsFromAClearedRing)
{
    quiet (8 + 31);
    ASSERT_EQ (run.engine.activity, 0.0f);

    EXPECT_FALSE (run.frame (100));
    EXPECT_FALSE (run.engine.hasFrame);
    EXPECT_EQ (run.engine.levels[top], -140.0f);

    auto nonZero = 0;
    for (const auto x : run.engine.ring)
        nonZero += x != 0.0f ? 1 : 0;
    EXPECT_LE (nonZero, 100);

    EXPECT_TRUE (run.frame (412)); // 512 in all: the first frame, taken unsmoothed
    EXPECT_TRUE (run.engine.hasFrame);
    EXPECT_GT (run.engine.levels[top], -140.0f);
}

TEST (AnalyzerChannel, ProcessAllocatesNothingAtAFixedSpan)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    auto channel = std::make_unique<AnalyzerChannel> (fifo.get());
    ASSERT_TRUE (fifo->active.load());

    juce::AudioBuffer<float> block (2, samplesPerFrame);
    auto random = juce::Random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samplesPerFrame; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);

    const auto settings = flatSettings (1.0f / 12.0f, 4.5f);
    channel->process (20.0f, 20000.0f, 341, frameSeconds, settings); // sizes the display arrays

    long allocations = 0;
    {
        corvel::test::ScopedAllocationCounter counter;
        for (int i = 0; i < 10000; ++i)
        {
            // Silence every so often, so the fall, the restart and the reset run too.
            if (i % 500 < 450)
                fifo->push (block);
            channel->process (20.0f, 20000.0f, 341, frameSeconds, settings);
        }
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0);
}
} // namespace

namespace
{
/** Two editors open on one processor: two channels read one FIFO. */
TEST (AnalyzerChannel, TwoReadersShareOneFeedAndTheNewestOwnsTheStream)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    const auto settings = flatSettings (1.0f / 12.0f);
    juce::AudioBuffer<float> block (1, samplesPerFrame);
    for (int i = 0; i < samplesPerFrame; ++i)
        block.setSample (0, i, std::sin (0.3f * static_cast<float> (i)));

    const auto feed = [&] (AnalyzerChannel& a, AnalyzerChannel* b, int frames)
    {
        for (int f = 0; f < frames; ++f)
        {
            fifo->push (block);
            a.process (20.0f, 20000.0f, 64, frameSeconds, settings);
            if (b != nullptr)
                b->process (20.0f, 20000.0f, 64, frameSeconds, settings);
        }
    };

    auto first = std::make_unique<AnalyzerChannel> (fifo.get());
    auto second = std::make_unique<AnalyzerChannel> (fifo.get());
    EXPECT_EQ (fifo->numReaders(), 2);

    // The newer reader takes every sample; the older one sees none rather than every other block.
    feed (*first, second.get(), 30);
    EXPECT_EQ (fifo->fifo.getNumReady(), 0);
    EXPECT_TRUE (second->engine.hasFrame);
    EXPECT_FALSE (first->engine.hasFrame);

    // Closing the newer editor leaves the feed on, and the older one takes the stream over.
    second.reset();
    EXPECT_TRUE (fifo->active.load());
    feed (*first, nullptr, 2);
    EXPECT_TRUE (first->engine.hasFrame);
    EXPECT_EQ (fifo->fifo.getNumReady(), 0);

    // Switching a reader off and on makes it the newest again.
    second = std::make_unique<AnalyzerChannel> (fifo.get());
    first->setActive (false);
    EXPECT_TRUE (fifo->active.load());
    first->setActive (true);
    EXPECT_TRUE (fifo->claimReadSide (first.get()));
    EXPECT_FALSE (fifo->claimReadSide (second.get()));

    second.reset();
    first.reset();
    EXPECT_FALSE (fifo->active.load());
    EXPECT_EQ (fifo->numReaders(), 0);
}

TEST (AnalyzerChannel, SwitchingOnClearsTheCurveUntilFreshDataCame)
{
    auto fifo = std::make_unique<AnalyzerFifo>();
    AnalyzerChannel channel (fifo.get());
    const auto settings = flatSettings (1.0f / 12.0f);
    juce::AudioBuffer<float> block (1, samplesPerFrame);
    for (int i = 0; i < samplesPerFrame; ++i)
        block.setSample (0, i, std::sin (0.3f * static_cast<float> (i)));

    for (int f = 0; f < 30; ++f)
    {
        fifo->push (block);
        channel.process (20.0f, 20000.0f, 64, frameSeconds, settings);
    }
    ASSERT_GT (channel.engine.activity, 0.0f);

    channel.setActive (false);
    EXPECT_FALSE (fifo->active.load());
    fifo->push (block);
    EXPECT_FALSE (channel.process (20.0f, 20000.0f, 64, frameSeconds, settings));
    EXPECT_EQ (fifo->fifo.getNumReady(), 0); // an inactive FIFO is not fed

    channel.setActive (true);
    EXPECT_TRUE (fifo->active.load());
    EXPECT_EQ (channel.engine.activity, 0.0f);
    EXPECT_FALSE (channel.engine.hasFrame);
    EXPECT_EQ (*std::max_element (channel.engine.levels.begin(), channel.engine.levels.end()), -140.0f);

    AnalyzerChannel inert (nullptr);
    EXPECT_FALSE (inert.process (20.0f, 20000.0f, 64, frameSeconds, settings));
}
} // namespace
