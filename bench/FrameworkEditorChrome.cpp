// One full repaint of the editor's chrome (header, footer and background around an empty product area) at the
// base size, into a software image at device scales 1 and 2, in each skin.

#include "support/TestProduct.h"
#include "support/TestProductEditor.h"

#include "framework/ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
void paintChrome (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    const auto skin = static_cast<corvel::Skin> (state.range (0));
    const auto scale = static_cast<float> (state.range (1));
    corvel::forcedSkin() = skin;

    {
        corvel::test::TestProduct product;
        corvel::test::TestProductEditor editor (product);
        auto& content = editor.getContent();
        juce::Image image (juce::Image::ARGB, juce::roundToInt (820 * scale), juce::roundToInt (620 * scale), true,
                           juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            content.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        }
    }

    corvel::forcedSkin().reset();
}

BENCHMARK (paintChrome)
    ->ArgNames ({ "skin", "scale" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
