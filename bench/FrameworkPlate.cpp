// What one mirel plate costs: rendering the 682 x 150 plate image (the filter editor's widest) at the two ends
// of the render-scale range, and blitting the cached image once it exists.

#include "framework/ui/surfaces/PlateRendering.h"
#include "framework/ui/surfaces/Plates.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int plateWidth = 682;
constexpr int plateHeight = 150;

void renderPlate (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    const auto scale = static_cast<float> (state.range (0));

    for (auto _ : state)
    {
        auto image = corvel::mirel::renderPlateImage (plateWidth, plateHeight, scale, 1, 0,
                                                      { 0.3f * plateWidth, 6.4f },
                                                      corvel::mirel::plateCornerCut (plateWidth));
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

void blitCachedPlate (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    const auto scale = static_cast<float> (state.range (0));

    struct Owner final : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            corvel::mirel::drawPlate (cache, g, *this, { 32, 32, plateWidth, plateHeight }, 1, 0);
        }

        corvel::mirel::PlateCache cache;
    } owner;

    owner.setBounds (0, 0, plateWidth + 64, plateHeight + 64);
    juce::Image target (juce::Image::ARGB, static_cast<int> (static_cast<float> (owner.getWidth()) * scale),
                        static_cast<int> (static_cast<float> (owner.getHeight()) * scale), true);

    const auto paintOnce = [&]
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        owner.paint (g);
    };

    paintOnce(); // renders the image; every later paint only blits it

    for (auto _ : state)
        paintOnce();
}
} // namespace

BENCHMARK (renderPlate)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (blitCachedPlate)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);
