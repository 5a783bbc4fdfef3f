// The real processor's processBlock in stereo 512-sample blocks (48 kHz, and the worst case at
// 192 kHz too), beside two yardsticks built only from JUCE's primitives: (a) the floor of the
// design, the wet and dry 4x oversampler round trips with nothing between them (measured again
// beside the 192 kHz case), and (b) a reference chain, one 4x round trip around
// juce::dsp::LadderFilter (LPF24) with its cutoff set every 16 host samples. The summary gives each
// case's cost per host sample as a ratio to both, which holds steady on a shared machine where
// absolute speeds drift.

#include "plugin/ZephraParameters.h"
#include "plugin/ZephraProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <map>
#include <memory>

namespace
{
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int blocksPerIteration = 16;

juce::AudioBuffer<float> makeNoise (int length)
{
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

void setCounters (benchmark::State& state, double rate)
{
    const auto samples = (double) state.iterations() * blocksPerIteration * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

enum class Patch { defaults, worstCase, crossfade, comb };

void configure (zephra::ZephraProcessor& processor, Patch patch, double rate)
{
    processor.setPlayConfigDetails (numChannels, numChannels, rate, blockSize);

    auto set = [&] (const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    using namespace zephra;

    if (patch == Patch::worstCase)
    {
        set (ids::type, (float) toIndex (FilterType::lp24));
        set (ids::cutoff, 800.0f);
        set (ids::drive, 12.0f);
        set (ids::resonance, 80.0f);
        set (ids::lfoDepth, 100.0f);
        set (ids::lfoRate, 5.0f);
        set (ids::envAmount, 100.0f);
    }
    else if (patch == Patch::comb)
    {
        set (ids::type, (float) toIndex (FilterType::comb));
        set (ids::cutoff, 220.0f);
        set (ids::resonance, 80.0f);
    }

    processor.prepareToPlay (rate, blockSize);
}

void processBlockOf (zephra::ZephraProcessor& processor, Patch patch, int block, const juce::AudioBuffer<float>& input,
                     juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A type change every 10 ms or so keeps a crossfade running nearly all the time.
    if (patch == Patch::crossfade && block % 2 == 0)
        processor.typeParam->setValueNotifyingHost ((block / 2) % 2 == 0 ? 0.0f : 1.0f / 6.0f);

    buffer.makeCopyOf (input, true);
    processor.processBlock (buffer, midi);
}

void runProcessor (benchmark::State& state, Patch patch, double rate)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zephra::ZephraProcessor processor;
    configure (processor, patch, rate);
    const auto input = makeNoise (blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < blocksPerIteration; ++i, ++block)
        {
            processBlockOf (processor, patch, block, input, buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    setCounters (state, rate);
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler()
{
    using Oversampling = juce::dsp::Oversampling<float>;
    auto o = std::make_unique<Oversampling> ((size_t) numChannels, 2, Oversampling::filterHalfBandPolyphaseIIR, true, true);
    o->initProcessing ((size_t) blockSize);
    return o;
}

// Yardstick (a): the two round trips the design pays for whatever the filter does. Their cost per
// host sample does not depend on the rate; the rate only sets the real-time counter.
void runFloor (benchmark::State& state, double rate)
{
    auto wet = makeOversampler(), dry = makeOversampler();
    const auto input = makeNoise (blockSize);
    juce::AudioBuffer<float> a (numChannels, blockSize), b (numChannels, blockSize);

    for (auto _ : state)
    {
        for (int i = 0; i < blocksPerIteration; ++i)
        {
            a.makeCopyOf (input, true);
            b.makeCopyOf (input, true);
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            wet->processSamplesUp (blockA);
            wet->processSamplesDown (blockA);
            dry->processSamplesUp (blockB);
            dry->processSamplesDown (blockB);
            benchmark::DoNotOptimize (a.getReadPointer (0));
            benchmark::DoNotOptimize (b.getReadPointer (0));
        }
    }

    setCounters (state, rate);
}

void BM_FloorTwoRoundTrips (benchmark::State& s) { runFloor (s, 48000.0); }
void BM_FloorTwoRoundTrips192k (benchmark::State& s) { runFloor (s, 192000.0); }

// Yardstick (b): a plain reference chain of the same kind, from JUCE's own ladder (run again at
// 192 kHz, so the 192 kHz case has a reference at its own rate: the LFO and the cutoffs are the
// same in hertz).
void runReference (benchmark::State& state, double rate)
{
    auto oversampler = makeOversampler();
    juce::dsp::LadderFilter<float> ladder;
    ladder.prepare ({ 4.0 * rate, (juce::uint32) (4 * blockSize), (juce::uint32) numChannels });
    ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
    ladder.setResonance (0.8f);
    ladder.setDrive (4.0f);
    const auto input = makeNoise (blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    constexpr int step = 16 * 4;
    double phase = 0.0;

    for (auto _ : state)
    {
        for (int i = 0; i < blocksPerIteration; ++i)
        {
            buffer.makeCopyOf (input, true);
            juce::dsp::AudioBlock<float> block (buffer);
            auto up = oversampler->processSamplesUp (block);

            for (size_t pos = 0; pos < up.getNumSamples(); pos += step)
            {
                phase += 16.0 * 5.0 / rate;
                ladder.setCutoffFrequencyHz (1000.0f * std::exp2 (4.0f * (float) std::sin (6.283185307 * phase)));
                auto part = up.getSubBlock (pos, std::min ((size_t) step, up.getNumSamples() - pos));
                juce::dsp::ProcessContextReplacing<float> context (part);
                ladder.process (context);
            }

            oversampler->processSamplesDown (block);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    setCounters (state, rate);
}

void BM_ReferenceLadderChain (benchmark::State& s) { runReference (s, 48000.0); }
void BM_ReferenceLadderChain192k (benchmark::State& s) { runReference (s, 192000.0); }

void BM_Default (benchmark::State& s) { runProcessor (s, Patch::defaults, 48000.0); }
void BM_WorstCase (benchmark::State& s) { runProcessor (s, Patch::worstCase, 48000.0); }
void BM_Crossfade (benchmark::State& s) { runProcessor (s, Patch::crossfade, 48000.0); }
void BM_Comb (benchmark::State& s) { runProcessor (s, Patch::comb, 48000.0); }
void BM_WorstCase192k (benchmark::State& s) { runProcessor (s, Patch::worstCase, 192000.0); }

BENCHMARK (BM_FloorTwoRoundTrips)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FloorTwoRoundTrips192k)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReferenceLadderChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReferenceLadderChain192k)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Default)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WorstCase)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Crossfade)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Comb)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WorstCase192k)->Unit (benchmark::kMicrosecond);

/** The console report plus, at the end, every figure as a cost ratio to the two yardsticks (time
    per host sample over the yardstick's). Cases at 192 kHz are given against the floor measured at
    192 kHz and against both references. With repetitions the medians are compared.
*/
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (auto& run : runs)
        {
            auto name = run.benchmark_name();

            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name != "median")
                    continue;

                name = run.run_name.str();
                medians = true;
            }
            else if (medians || run.repetitions > 1)
            {
                continue;
            }

            if (auto it = run.counters.find ("x_realtime"); it != run.counters.end())
                realtime[name] = it->second.value;
            if (auto it = run.counters.find ("ns_per_sample"); it != run.counters.end())
                costs[name] = it->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto reference = costs["BM_ReferenceLadderChain"];
        const auto reference192k = costs["BM_ReferenceLadderChain192k"];

        std::printf ("\n%s\n%-28s %12s %12s %16s %22s\n", medians ? "Medians of the repetitions:" : "",
                     "patch", "x realtime", "/ floor (a)", "/ reference (b)", "/ reference 192k (b)");
        for (auto& [name, cost] : costs)
        {
            const auto at192k = name.size() > 4 && name.compare (name.size() - 4, 4, "192k") == 0;
            const auto floor = costs[at192k ? "BM_FloorTwoRoundTrips192k" : "BM_FloorTwoRoundTrips"];
            std::printf ("%-28s %12.1f %12.2f %16.2f", name.c_str(), realtime[name],
                         floor > 0.0 ? cost / floor : 0.0, reference > 0.0 ? cost / reference : 0.0);

            if (at192k)
                std::printf (" %22.2f", reference192k > 0.0 ? cost / reference192k : 0.0);

            std::printf ("\n");
        }
        std::printf ("Goals: worst case within 3.5x of (a) at 48 and 192 kHz and within 2x of (b); "
                     "default within 1.3x of (a).\n");
    }

private:
    std::map<std::string, double> realtime, costs;
    bool medians = false;
};
} // namespace

/** Writes each patch's output for a fixed run as raw floats, so that two builds of the engine can
    be compared sample by sample (see the ZEPHRA_BENCH_DUMP variable in main).
*/
void dumpOutputs (const std::string& prefix)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const std::pair<const char*, std::pair<Patch, double>> runs[] {
        { "default", { Patch::defaults, 48000.0 } }, { "worst", { Patch::worstCase, 48000.0 } },
        { "crossfade", { Patch::crossfade, 48000.0 } }, { "comb", { Patch::comb, 48000.0 } },
        { "worst192k", { Patch::worstCase, 192000.0 } } };

    for (auto& [name, run] : runs)
    {
        zephra::ZephraProcessor processor;
        configure (processor, run.first, run.second);
        const auto input = makeNoise (blockSize);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        juce::FileOutputStream out (juce::File (prefix + "_" + name + ".raw"));
        out.setPosition (0);
        out.truncate();

        for (int block = 0; block < 400; ++block)
        {
            processBlockOf (processor, run.first, block, input, buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                out.write (buffer.getReadPointer (ch), sizeof (float) * (size_t) blockSize);
        }
    }
}

int main (int argc, char** argv)
{
    if (const auto* prefix = std::getenv ("ZEPHRA_BENCH_DUMP"))
    {
        dumpOutputs (prefix);
        return 0;
    }

    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
