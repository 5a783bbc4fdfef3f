#pragma once

// Pixel probes of the filter editor's picture, placed from its layout: the same table checks a painted image and
// a screenshot of the window, at any interface size (the content scaled by the size from the picture's corner).

#include "plugin/ui/ScreenModel.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zephra::test
{
/** The colour under a content point in a picture of the editor at an interface size. */
inline juce::Colour colourAt (const juce::Image& image, juce::Point<float> contentPoint, float size)
{
    const auto p = (contentPoint * size).toInt();
    return image.getPixelAt (p.x, p.y);
}

/** The brightest of the pixels under a content rectangle. */
inline float brightest (const juce::Image& image, juce::Rectangle<float> contentArea, float size)
{
    const auto pixels = (contentArea * size).getSmallestIntegerContainer().getIntersection (image.getBounds());
    auto result = 0.0f;

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            result = std::max (result, image.getPixelAt (x, y).getPerceivedBrightness());

    return result;
}

/** The purple finish's plate metal, even in its darkest facets: blue well above green. */
inline bool isPlateMetal (juce::Colour c)
{
    return c.getBlue() >= c.getGreen() + 8 && c.getBlue() >= 0x18;
}

/** The black ground around the plates, under their shadows. */
inline bool isBareGround (juce::Colour c)
{
    return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) < 0x10;
}

/** Plate and strip edges, the display's grid columns and the LFO window's edges, for a picture of the editor
    (purple finish, default parameters) at an interface size.
*/
inline void expectLayoutProbes (const juce::Image& image, float size)
{
    // Content coordinates from the layout: the plates at (22, 256) and (22, 420), 682 x 150, on a black ground;
    // the output strip at (722, 70), 76 x 500; the LFO window at (172, 458), 122 x 78, inside its well's rim.
    struct EdgeProbe
    {
        const char* edge;
        juce::Point<float> inside, outside;
    };
    const EdgeProbe edges[] {
        { "filter plate, left", { 26.0f, 331.0f }, { 16.0f, 331.0f } },
        { "filter plate, right", { 694.0f, 331.0f }, { 710.0f, 331.0f } },
        { "filter plate, top", { 363.0f, 260.0f }, { 363.0f, 249.0f } },
        { "LFO plate, bottom", { 363.0f, 562.0f }, { 363.0f, 578.0f } },
        { "strip, left", { 726.0f, 320.0f }, { 719.0f, 320.0f } },
        { "strip, top", { 730.0f, 74.0f }, { 730.0f, 63.0f } },
        { "strip, bottom", { 730.0f, 556.0f }, { 730.0f, 579.0f } },
    };

    for (const auto& e : edges)
    {
        const auto in = colourAt (image, e.inside, size), out = colourAt (image, e.outside, size);
        EXPECT_TRUE (isPlateMetal (in)) << e.edge << ": " << in.toString();
        EXPECT_TRUE (isBareGround (out)) << e.edge << ": " << out.toString();
    }

    // The display's frequency grid: dashed lines on whole-pixel columns of its 682 px width at (22, 62), seen in
    // the rows between the hint and the labels. At 60 % a dash covers less than a pixel and fades into the
    // backdrop.
    const ScreenModel model { {}, 682.0f, 180.0f };
    const auto gridColumn = [&model] (float hz, float shift)
    {
        const auto x = 22.0f + std::round (model.xForFrequency (hz)) + shift;
        return juce::Rectangle<float> (x, 62.0f + 125.0f, 1.0f, 30.0f);
    };

    if (size >= 1.0f)
    {
        for (const auto hz : { 100.0f, 1000.0f, 10000.0f })
            EXPECT_GT (brightest (image, gridColumn (hz, 0.0f), size),
                       brightest (image, gridColumn (hz, 3.0f), size) + 0.03f)
                << hz << " Hz";
    }

    // The LFO window's glass meets its well's rim without a dark seam: no pixel row at the window's top edge and
    // no column at its right edge is darker than both of its neighbours across the edge.
    const auto brightnessOf = [&image] (juce::Point<int> p)
    {
        return image.getPixelAt (p.x, p.y).getPerceivedBrightness();
    };
    const auto isSeam = [&] (juce::Point<int> p, juce::Point<int> across)
    {
        return brightnessOf (p) + 0.02f < std::min (brightnessOf (p - across), brightnessOf (p + across));
    };
    const auto top = (int) std::floor (458.0f * size), right = (int) std::ceil (294.0f * size) - 1;

    for (const auto step : { 0, 1 })
    {
        EXPECT_FALSE (isSeam ({ (int) (233.0f * size), top + step }, { 0, 1 }))
            << "LFO window, top, row " << top + step;
        EXPECT_FALSE (isSeam ({ right - step, (int) (497.0f * size) }, { 1, 0 }))
            << "LFO window, right, column " << right - step;
    }
}
} // namespace zephra::test
