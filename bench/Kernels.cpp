// Cost of the filter kernels at the 4x rate and of the 4x oversampler round trip. The counter
// "host_sample_channel" is the time per host sample per channel (four oversampled samples).

#include "plugin/FilterMath.h"
#include "plugin/FilterSlot.h"
#include "plugin/FilterType.h"
#include "plugin/LadderPair.h"
#include "plugin/OversamplerBank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Times the zephra filter kernels and the oversampler bank with Google Benchmark. kernel runs one
// FilterSlot sample by sample over a 2048-sample oversampled block, for every filter type, two
// drives and a held or sweeping cutoff. ladderPair runs both channels' lp24 ladders in 64-sample
// steps through runLadderPair, each step described by a LadderStepGlide. bankRoundTrip sends a
// stereo host block up through the bank and back down. Each benchmark ends by setting
// host_sample_channel through setPerHostSampleCounter, so runs at different rates compare per host
// sample.
constexpr double hostRate = 48000.0;
constexpr int factor = 4;
// 4 × 48000 = 192000 Hz, the rate the kernels are prepared and warped at, since they run inside
// the oversampler.
constexpr double oversampledRate = factor * hostRate;
constexpr int hostBlock = 512;
// 512 × 4 = 2048 oversampled samples stand for one host block.
constexpr int oversampledBlock = hostBlock * factor;

// Two fixed sines, 0.013 and 0.31 rad per sample at amplitudes 0.5 and 0.1, so the peak stays at
// or below 0.6 and every run sees the same input.
std::vector<float> testSignal (int length)
{
    std::vector<float> signal (static_cast<size_t> (length));

    for (int n = 0; n < length; ++n)
        signal[static_cast<size_t> (n)] = 0.5f * std::sin (0.013f * static_cast<float> (n)) + 0.1f * std::sin (0.31f * static_cast<float> (n));

    return signal;
}

void setPerHostSampleCounter (benchmark::State& state, int hostSamplesPerChannelPerIteration)
{
    // kIsRate divides the count by elapsed time and kInvert turns it into seconds per host sample:
    // 512 samples in 10 µs reads as about 19.5 ns.
    state.counters["host_sample_channel"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * hostSamplesPerChannelPerIteration,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// args: type, drive in dB, cutoff moving (0/1)
void kernel (benchmark::State& state)
{
    const auto type = static_cast<int> (state.range (0));
    // Decibels to linear gain: 12 dB gives 10^0.6, about 3.98, and 0 dB gives 1.
    const auto drive = std::pow (10.0f, static_cast<float> (state.range (1)) / 20.0f);
    const auto moving = state.range (2) != 0;
    constexpr float resonance = 0.6f;
    constexpr float fb = 0.97f * resonance;

    zephra::FilterSlot slot;
    slot.prepare (oversampledRate);
    const auto input = testSignal (oversampledBlock);

    // The sweep is linear in log2, so exponential in Hz: from about 7.64 to 14.14, a slope of
    // roughly 0.00317 per sample across 2048 samples.
    const auto low = std::log2 (200.0f), high = std::log2 (18000.0f);
    const auto slope = (high - low) / static_cast<float> (oversampledBlock);
    auto cutoff = 1000.0f;
    slot.setCoefficients (type, 0, zephra::warpCutoff (type, cutoff, oversampledRate), resonance, drive);
    // The comb delay is one period of the cutoff in oversampled samples: 192000 / 1000 = 192.
    auto combDelay = static_cast<float> (oversampledRate / cutoff);

    for (auto _ : state)
    {
        for (int n = 0; n < oversampledBlock; ++n)
        {
            if (moving)
            {
                // n restarts at 0 each iteration, so every pass sweeps again from 200 Hz.
                cutoff = std::exp2 (low + slope * static_cast<float> (n));
                slot.setCoefficients (type, 0, zephra::warpCutoff (type, cutoff, oversampledRate), resonance, drive);
                // With the cutoff capped at 21600 Hz the delay never falls below 192000 / 21600,
                // about 8.9 samples.
                combDelay = static_cast<float> (oversampledRate) / std::min (21600.0f, cutoff);
            }

            benchmark::DoNotOptimize (slot.processSample (type, 0, input[static_cast<size_t> (n)], combDelay, fb, drive));
        }
    }

    // One channel ran 2048 oversampled samples, which are 512 host samples.
    setPerHostSampleCounter (state, hostBlock);
}

// Both channels' ladders through the block engine's side-by-side step, as the processor runs them:
// steps of 64 oversampled samples, the cutoff gliding by up to an octave per step or held.
// args: driveDb, moving (0/1), top cutoff in kHz (above 16 the low-pass bends), widest build
// allowed (0 SSE2, 1 AVX2 and FMA, 2 AVX-512)
void ladderPair (benchmark::State& state)
{
    const auto drive = std::pow (10.0f, static_cast<float> (state.range (0)) / 20.0f);
    const auto moving = state.range (1) != 0;
    const auto topLog2 = std::log2 (1000.0f * static_cast<float> (state.range (2)));
    const auto build = static_cast<zephra::LadderPairBuild> (state.range (3));
    constexpr int stepLength = 64;
    constexpr float resonance = 0.8f;
    constexpr auto type = zephra::FilterType::lp24;

    zephra::FilterSlot slot;
    slot.prepare (oversampledRate);
    auto left = testSignal (oversampledBlock), right = testSignal (oversampledBlock + 7);
    std::vector<float> outLeft (left.size()), outRight (right.size());
    // The glide starts three octaves below the top: for 20 kHz, log2 20000 is about 14.29, so it
    // starts near 11.29, about 2.5 kHz.
    auto log2Cutoff = topLog2 - 3.0f;
    int stepIndex = 0;

    for (auto _ : state)
    {
        for (int pos = 0; pos < oversampledBlock; pos += stepLength, ++stepIndex)
        {
            zephra::LadderStepGlide glide;
            glide.stepLength = stepLength;
            glide.previousDrive = drive;
            // Moving runs follow a sine between the start and the top, 0.05 rad per step; held
            // runs keep the start, so changed stays false.
            const auto next = moving ? topLog2 - 3.0f + 3.0f * (0.5f + 0.5f * std::sin (0.05f * static_cast<float> (stepIndex))) : log2Cutoff;

            for (int ch = 0; ch < 2; ++ch)
            {
                glide.changed[ch] = next != log2Cutoff;
                glide.startLog2Cutoff[ch] = log2Cutoff;
                glide.endLog2Cutoff[ch] = next;
                glide.endCutoffHz[ch] = std::exp2 (next);
                slot.setCoefficients (zephra::toIndex (type), ch, zephra::warpCutoff (zephra::toIndex (type), glide.endCutoffHz[ch], oversampledRate),
                                      resonance, drive);
            }

            // The next step starts where this one ended, so the cutoff path has no jumps between
            // steps.
            log2Cutoff = next;
            const float* in[] { left.data() + pos, right.data() + pos };
            float* out[] { outLeft.data() + pos, outRight.data() + pos };
            zephra::runLadderPair (slot, type, in, out, 2, stepLength, glide, build);
        }

        benchmark::DoNotOptimize (outLeft.data());
    }

    setPerHostSampleCounter (state, hostBlock);
}

void bankRoundTrip (benchmark::State& state)
{
    zephra::OversamplerBank bank;
    bank.prepare (2, hostBlock);
    bank.setFactor (2);

    juce::AudioBuffer<float> buffer (2, hostBlock);
    const auto signal = testSignal (hostBlock);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, signal.data(), hostBlock);

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = bank.processUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        bank.processDown (block);
        benchmark::ClobberMemory();
    }

    setPerHostSampleCounter (state, hostBlock * 2);   // two channels per iteration
}

void kernelArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "type", "driveDb", "moving" });

    // Two drives times two motion modes give four runs per filter type.
    for (int type = 0; type < zephra::numFilterTypes; ++type)
        for (int driveDb : { 0, 12 })
            for (int moving : { 0, 1 })
                b->Args ({ type, driveDb, moving });
}
} // namespace

BENCHMARK (kernel)->Apply (kernelArguments);
// 2 × 2 × 2 × 3 = 24 runs.
BENCHMARK (ladderPair)
    ->ArgNames ({ "driveDb", "moving", "topKHz", "build" })
    ->ArgsProduct ({ { 0, 12 }, { 0, 1 }, { 4, 20 }, { 0, 1, 2 } });
BENCHMARK (bankRoundTrip);
