#include "framework/ui/surfaces/RadialGradientFill.h"

#include "tests/support/GuiHarness.h"

#include <cstring>
#include <functional>

using namespace corvel;

namespace
{
/** An RGB image with a different colour in every pixel, so a wrong blend shows wherever it happens. */
juce::Image patternedImage (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (x * 7 + y), static_cast<juce::uint8> (y * 5),
                                            static_cast<juce::uint8> (x ^ y)));

    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
            count += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y),
                                  static_cast<size_t> (da.pixelStride))
                     != 0;

    return count;
}

constexpr float testScales[] { 1.0f, 1.25f, 1.5f, 2.0f, 3.0f, 4.0f };

/** How many pixels of a patterned image 220 x 140 units large at `scale` differ between the fill and JUCE's own
    drawing of it. Both get the same starting pixels; `drawWithJuce` draws into a Graphics scaled to `scale`. */
template <typename Area>
int pixelsDifferingFromJuce (float scale, Area area, const juce::ColourGradient& gradient,
                             const std::function<void (juce::Graphics&)>& drawWithJuce)
{
    const auto width = juce::roundToInt (220.0f * scale), height = juce::roundToInt (140.0f * scale);
    auto filled = patternedImage (width, height), reference = filled.createCopy();

    mirel::fillRadialGradient (filled, scale, area, gradient);
    {
        juce::Graphics g (reference);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawWithJuce (g);
    }

    return differingPixels (filled, reference);
}

struct GradientCase
{
    const char* what;
    juce::ColourGradient gradient;
    juce::Rectangle<int> area;
};

// Each case against JUCE's own fill of the same area: at whole scales, at fractional scales whose device area still
// lands on whole pixels (1.25 for areas in multiples of 4) and at ones where it does not (1.5 with odd sizes, so
// JUCE draws it itself), with the centre inside and outside, a radius past the corners, and three colours.
TEST (RadialGradientFill, PaintsThePixelsOfJucesOwnFill)
{
    const juce::Colour clear = juce::Colour (0xff0b0b0d).withAlpha (0.0f),
                       dark = juce::Colour (0xff0b0b0d).withAlpha (0.7f);
    auto threeColours = juce::ColourGradient (juce::Colours::white.withAlpha (0.2f), 40.0f, 30.0f,
                                              juce::Colours::blue.withAlpha (0.9f), 0.0f, 0.0f, true);
    threeColours.addColour (0.4, juce::Colours::red.withAlpha (0.5f));

    const GradientCase cases[] {
        { "vignette from the centre to a corner",
          juce::ColourGradient (clear, 100.0f, 54.0f, dark, 0.0f, 0.0f, true),
          { 200, 120 } },
        { "centre outside the area",
          juce::ColourGradient (dark, -30.0f, 150.0f, clear, 60.0f, 10.0f, true),
          { 200, 120 } },
        { "radius past every corner",
          juce::ColourGradient (clear, 50.0f, 50.0f, dark, 400.0f, 300.0f, true),
          { 200, 120 } },
        { "three colours, area away from the origin", threeColours, { 12, 8, 96, 64 } },
        { "odd sizes", juce::ColourGradient (clear, 33.3f, 21.7f, dark, 1.0f, 2.0f, true), { 3, 5, 101, 67 } },
    };

    for (const auto scale : testScales)
        for (const auto& c : cases)
        {
            const auto differing = pixelsDifferingFromJuce (scale, c.area, c.gradient,
                                                            [&c] (juce::Graphics& g)
                                                            {
                                                                g.reduceClipRegion (c.area);
                                                                g.setGradientFill (c.gradient);
                                                                g.fillRect (c.area.toFloat());
                                                            });

            EXPECT_EQ (differing, 0) << c.what << " at " << scale;
        }
}
// Areas off whole pixels, the way the plates' grain fills its soft discs: JUCE covers the area's edge pixels in part,
// and the fill must cover them the same. Also areas that run past the image, and a very thin one.
TEST (RadialGradientFill, CoversTheEdgesOfAnAreaOffWholePixelsAsJuceDoes)
{
    const auto glow = juce::Colour (0xffd6c8ff);
    const auto disc = [&] (float cx, float cy, float radius)
    {
        return juce::ColourGradient (glow.withAlpha (0.05f), cx, cy, glow.withAlpha (0.0f), cx + radius, cy, true);
    };

    struct AreaCase
    {
        const char* what;
        juce::ColourGradient gradient;
        juce::Rectangle<float> area;
    };

    const AreaCase cases[] {
        { "a disc's reach inside the image", disc (90.3f, 60.7f, 41.2f), { 48.1f, 18.5f, 84.4f, 84.4f } },
        { "past the left and top edges", disc (10.0f, 5.0f, 60.0f), { -51.0f, -56.0f, 122.0f, 122.0f } },
        { "past the right and bottom edges", disc (200.0f, 130.0f, 45.5f), { 153.5f, 83.5f, 92.0f, 92.0f } },
        { "thinner than a pixel", disc (50.0f, 50.0f, 80.0f), { 20.3f, 10.2f, 0.4f, 60.9f } },
        { "a vignette, opaque at the rim",
          juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 110.0f, 70.0f,
                                juce::Colours::black.withAlpha (0.7f), 0.0f, 0.0f, true),
          { 0.25f, 0.75f, 219.5f, 138.6f } },
    };

    for (const auto scale : testScales)
        for (const auto& c : cases)
        {
            const auto differing = pixelsDifferingFromJuce (scale, c.area, c.gradient,
                                                            [&c] (juce::Graphics& g)
                                                            {
                                                                g.setGradientFill (c.gradient);
                                                                g.fillRect (c.area);
                                                            });

            EXPECT_EQ (differing, 0) << c.what << " at " << scale;
        }
}
} // namespace
