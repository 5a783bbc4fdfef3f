// The framework's block around a product that does nothing: what every product pays for dry
// delay, bypass ramp, delta and level match. 48 kHz stereo, 512-sample blocks.

#include "support/TestProduct.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct PassThroughProduct : corvel::test::TestProduct
{
    void processDsp (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*) override {}
};

void processBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    PassThroughProduct product;
    auto* delay = product.parameters.getParameter ("delay");
    delay->setValueNotifyingHost (delay->convertTo0to1 (0.0f));

    product.levelMatchEnabled = state.range (0) != 0;
    product.deltaEnabled = state.range (1) != 0;
    product.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    const juce::AudioBuffer<float> source (buffer);

    for (auto _ : state)
    {
        // Refilled each time so that delta and level match never run on silence or denormals.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, 0, blockSize);

        product.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processBlock)->ArgNames ({ "match", "delta" })->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 });
