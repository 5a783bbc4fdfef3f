/*
 * Covers the icon helpers: strokeIcon fitting a path drawn on a 24-unit grid into a box, every
 * icon path staying inside that grid, and the product lookup tables with their fallbacks. It also
 * pins the stops of mirel::metalGradient. Painting goes through strokeInto, and pixel checks read
 * alpha back from the returned image.
 */
#include "framework/ui/look/Icons.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;

namespace
{
// Renders one icon in white onto a fresh, cleared ARGB image, so every opaque pixel afterwards
// comes from the stroke alone.
juce::Image strokeInto (const juce::Path& icon, juce::Rectangle<float> box, int w, int h, float thickness)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    strokeIcon (g, icon, box, juce::Colours::white, thickness);
    return image;
}

// Width of the drawn run crossing a horizontal line: the stroke thickness of a vertical stroke.
int runWidthAt (const juce::Image& image, int y)
{
    // Counts pixels above half alpha along the whole row, so it measures a stroke only when the
    // row crosses a single vertical stroke and nothing else.
    int count = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() > 127)
            ++count;
    return count;
}
} // namespace

TEST (Icons, StrokeIconFitsTheShorterSideAndKeepsItsThickness)
{
    // A vertical line through the whole grid, centred: its drawn height shows the scale, its width the stroke.
    juce::Path line;
    line.startNewSubPath (12.0f, 0.0f);
    line.lineTo (12.0f, 24.0f);

    // The 40x20 box is wider than tall, so the grid scales to the 20-pixel height and is centred
    // horizontally: the line at grid x 12 of 24 lands near x 20 and spans nearly all 20 rows.
    const auto wide = strokeInto (line, { 0.0f, 0.0f, 40.0f, 20.0f }, 40, 20, 2.0f);
    const auto wideBounds = test::opaqueBounds (wide, 127);
    EXPECT_NEAR (wideBounds.getCentreX(), 20, 1);
    EXPECT_GE (wideBounds.getHeight(), 19);

    // At 96x96 the grid is scaled by 4, yet a thickness of 2.0 still draws a run about 2 pixels
    // wide, the same as in the 20-pixel box.
    const auto large = strokeInto (line, { 0.0f, 0.0f, 96.0f, 96.0f }, 96, 96, 2.0f);
    EXPECT_EQ (runWidthAt (wide, 10), runWidthAt (large, 48)) << "thickness is in output pixels";
    EXPECT_NEAR (runWidthAt (large, 48), 2, 1);

    // A 24x24 box at x 50 maps grid units one to one, shifted by 50, so this icon's ink must lie
    // between x 56 and 67.
    const auto offset = strokeInto (previousIcon(), { 50.0f, 10.0f, 24.0f, 24.0f }, 100, 40, 1.7f);
    const auto b = test::opaqueBounds (offset);
    EXPECT_GE (b.getX(), 50 + 6);
    EXPECT_LE (b.getRight(), 50 + 17);
}

TEST (Icons, PathsStayInsideTheGrid)
{
    for (const auto& icon : { previousIcon(), nextIcon(), saveIcon(), undoIcon(), copyIcon(), settingsIcon(),
                              powerIcon(), makerGlyph(), productGlyph ("Zephra") })
    {
        const auto bounds = icon.getBounds();
        EXPECT_FALSE (bounds.isEmpty());
        EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 24.0f, 24.0f).contains (bounds)) << bounds.toString();
    }

    // The power arc leaves its gap at twelve o'clock, where the bar stands.
    const auto power = powerIcon().getBounds();
    EXPECT_NEAR (power.getY(), 3.5f, 0.01f);
    EXPECT_NEAR (power.getBottom(), 20.5f, 0.01f);
}

TEST (Icons, ProductTables)
{
    // Glyph lookup ignores case, and an unknown name falls back to the maker glyph.
    EXPECT_EQ (productGlyph ("Zephra").toString(), productGlyph ("zephra").toString());
    EXPECT_NE (productGlyph ("Zephra").toString(), makerGlyph().toString());
    EXPECT_EQ (productGlyph ("NoSuchProduct").toString(), makerGlyph().toString());

    // productCategory matches case-sensitively and returns the input unchanged when no entry is
    // found, so "zephra" comes back as itself.
    EXPECT_EQ (productCategory ("Zephra"), "Filter");
    EXPECT_EQ (productCategory ("zephra"), "zephra");
    EXPECT_EQ (productCategory ("Unknown"), "Unknown");
    EXPECT_EQ (threePointPath ({ 1, 2 }, { 3, 4 }, { 5, 6 }).toString(), "m 1 2 l 3 4 5 6");
}

TEST (Icons, MetalGradientStops)
{
    // The 0.5 alpha is multiplied into all seven stops, and the gradient runs from the box's
    // top-left (10,20) to its bottom-right (110,60).
    const auto g = mirel::metalGradient ({ 10.0f, 20.0f, 100.0f, 40.0f }, 0.5f);
    ASSERT_EQ (g.getNumColours(), 7);
    const double positions[] { 0.0, 0.2, 0.38, 0.56, 0.74, 0.9, 1.0 };
    const juce::uint32 colours[] { 0xfff7f7f9, 0xffdcdde2, 0xfff4f4f6, 0xffd4d5da, 0xfff5f5f7, 0xffdedfe4, 0xfff7f7f9 };

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR (g.getColourPosition (i), positions[i], 1.0e-6);
        EXPECT_EQ (g.getColour (i), juce::Colour (colours[i]).withMultipliedAlpha (0.5f));
    }
    EXPECT_EQ (g.point1, juce::Point<float> (10.0f, 20.0f));
    EXPECT_EQ (g.point2, juce::Point<float> (110.0f, 60.0f));
}
