// Listing the user preset folder: a first scan with nothing known yet, a warm rescan (what every
// browser opening, save and rename costs) over 500 presets of ordinary size, and an instance
// coming up next to 30 presets of a mebibyte of character references each.

#include "framework/presets/PresetScanCache.h"
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
/** A user preset as the plug-in writes one: fifteen parameters and a sentence of description. */
juce::String ordinaryPreset (int number)
{
    juce::String text (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SNAPSHOT plugin=\"TestProduct\" formatVersion=\"1\""
        "\r\n          description=\"Preset ");
    text << number << ": a slow sweep with some drive, for pads and long chords.\" savedBy=\"1.0.12\">\r\n";

    for (int i = 0; i < 15; ++i)
        text << "  <PARAM id=\"param" << i << "\" value=\"" << (number * 0.37 + i) << "\"/>\r\n";

    return text + "</SNAPSHOT>\r\n";
}

struct PresetFolder
{
    corvel::test::ScopedTemporaryHome home { "bench-scan-home" };
    juce::File presets = home.documents().getChildFile ("Tamsel Engineering/TestProduct/Presets");

    PresetFolder (int count, const std::function<juce::String (int)>& content)
    {
        presets.createDirectory();

        for (int i = 0; i < count; ++i)
            presets.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 3) + ".corvelpreset")
                .replaceWithText (content (i), false, false, nullptr);
    }
};

void firstScan (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    const PresetFolder folder (500, ordinaryPreset);
    corvel::test::TestProduct product;
    auto& cache = corvel::PresetScanCache::getInstance();

    for (auto _ : state)
    {
        state.PauseTiming();
        cache.clear();
        state.ResumeTiming();
        product.presetManager.rescan();
    }

    state.counters["entries"] = product.presetManager.getNumEntries();
}

void warmRescan (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    const PresetFolder folder (500, ordinaryPreset);
    corvel::test::TestProduct product;

    for (auto _ : state)
        product.presetManager.rescan();

    state.counters["entries"] = product.presetManager.getNumEntries();
}

void instanceNextToHostileFolder (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    const auto references = juce::String::repeatedString ("&#65;", (1 << 20) / 5 - 64);
    const PresetFolder folder (
        30, [&] (int)
        { return "<SNAPSHOT description=\"" + references + "\"><PARAM id=\"gain\" value=\"1\"/></SNAPSHOT>"; });

    for (auto _ : state)
    {
        state.PauseTiming();
        corvel::PresetScanCache::getInstance().clear();
        state.ResumeTiming();
        const corvel::test::TestProduct product;
        benchmark::DoNotOptimize (product.presetManager.getNumEntries());
    }
}
} // namespace

BENCHMARK (firstScan)->Unit (benchmark::kMillisecond);
BENCHMARK (warmRescan)->Unit (benchmark::kMillisecond);
BENCHMARK (instanceNextToHostileFolder)->Unit (benchmark::kMillisecond);
