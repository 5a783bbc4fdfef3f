// One analyser display frame: draining a frame's worth of samples from the FIFO, one 4096-point FFT,
// and the 341 display points of a 682 px wide display, at 48 and 192 kHz (60 frames a second).

#include "framework/audio/AnalyzerFifo.h"
#include "framework/ui/analyser/AnalyzerChannel.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int numPoints = 341;
constexpr float frameSeconds = 1.0f / 60.0f;

corvel::AnalyzerSettings displaySettings()
{
    corvel::AnalyzerSettings settings;
    settings.tiltDbPerOctave = 4.5f;
    settings.bandwidthOctaves = 1.0f / 12.0f;
    return settings;
}

void processFrame (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto samplesPerFrame = static_cast<int> (sampleRate / 60.0);

    auto fifo = std::make_unique<corvel::AnalyzerFifo>();
    fifo->sampleRate = sampleRate;
    corvel::AnalyzerChannel channel (fifo.get());

    juce::AudioBuffer<float> block (2, samplesPerFrame);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samplesPerFrame; ++i)
            block.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    const auto settings = displaySettings();

    for (auto _ : state)
    {
        fifo->push (block); // the audio side of one frame, included: a stereo mix at most 3200 samples long
        benchmark::DoNotOptimize (channel.process (20.0f, 20000.0f, numPoints, frameSeconds, settings));
    }
}

/** A frame without new samples: only the display ballistics run. */
void ballisticsOnly (benchmark::State& state)
{
    auto fifo = std::make_unique<corvel::AnalyzerFifo>();
    fifo->sampleRate = 48000.0;
    corvel::AnalyzerChannel channel (fifo.get());
    juce::AudioBuffer<float> block (1, 4096);
    block.clear();
    fifo->push (block);

    const auto settings = displaySettings();
    channel.process (20.0f, 20000.0f, numPoints, frameSeconds, settings);

    for (auto _ : state)
    {
        channel.engine.timeSinceData = 0.0f; // keep the stream counted as live
        benchmark::DoNotOptimize (channel.engine.update (frameSeconds, 48000.0f, settings));
    }
}
} // namespace

BENCHMARK (processFrame)->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (ballisticsOnly)->Unit (benchmark::kMicrosecond);
