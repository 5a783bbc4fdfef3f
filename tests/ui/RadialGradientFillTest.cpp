#include "framework/ui/RadialGradientFill.h"

#include "tests/support/GuiHarness.h"

#include <cstring>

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

    for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f, 3.0f, 4.0f })
        for (const auto& c : cases)
        {
            const auto width = juce::roundToInt (220.0f * scale), height = juce::roundToInt (140.0f * scale);
            auto filled = patternedImage (width, height), reference = filled.createCopy();

            mirel::fillRadialGradient (filled, scale, c.area, c.gradient);
            {
                juce::Graphics g (reference);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (c.area);
                g.setGradientFill (c.gradient);
                g.fillRect (c.area.toFloat());
            }

            EXPECT_EQ (differingPixels (filled, reference), 0) << c.what << " at " << scale;
        }
}
} // namespace
