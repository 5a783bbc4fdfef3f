#include "framework/ui/surfaces/PathShadow.h"
#include "framework/ui/surfaces/PlateRendering.h"
#include "framework/ui/surfaces/Surfaces.h"

#include "tests/ui/surfaces/ReferencePlateRendering.h"

#include "tests/support/GuiHarness.h"

#include <cstring>
#include <tuple>

using namespace corvel::mirel;

namespace
{
class PlateRenderingTest : public corvel::test::GuiTest
{
protected:
    static juce::Image plate (int variant, int finish = 1, int width = 150, int height = 100, float scale = 2.0f)
    {
        return renderPlateImage (width, height, scale, finish, variant, { 0.3f * static_cast<float> (width), 6.4f },
                                 width >= 120 ? 18.0f : 12.0f);
    }

    static bool identical (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        const auto rowBytes = static_cast<size_t> (da.width * da.pixelStride);

        for (int y = 0; y < da.height; ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
                return false;

        return true;
    }
};

TEST_F (PlateRenderingTest, VariantsSeedFarApart)
{
    EXPECT_EQ (plateSeed (0), 1234567u);
    EXPECT_EQ (plateSeed (1), 2655670328u);
    EXPECT_EQ (plateSeed (-1), 1234567u + 1640531535u);
}

TEST_F (PlateRenderingTest, NoiseGridCoversTheImageAndInterpolatesThroughItsPoints)
{
    juce::uint32 seed = 99;
    const NoiseGrid grid (seed, 100, 30, 7.0f);

    EXPECT_EQ (grid.cols, 15 + 2);
    EXPECT_EQ (grid.values.size(), static_cast<size_t> (17 * (5 + 2)));

    juce::uint32 replay = 99;
    EXPECT_EQ (grid.values[0], nextRandom (replay)); // drawn in order, one per point
    EXPECT_EQ (replay == seed, false);

    EXPECT_FLOAT_EQ (grid.sample (0.0f, 0.0f), grid.values[0]);
    EXPECT_FLOAT_EQ (grid.sample (7.0f, 0.0f), grid.values[1]);
    EXPECT_FLOAT_EQ (grid.sample (0.0f, 7.0f), grid.values[17]);
    EXPECT_FLOAT_EQ (grid.sample (3.5f, 0.0f), 0.5f * (grid.values[0] + grid.values[1])); // smoothstep midpoint

    for (int x = 0; x < 100; x += 3)
        for (int y = 0; y < 30; y += 3)
        {
            const auto n = grid.sample (static_cast<float> (x), static_cast<float> (y));
            ASSERT_TRUE (n >= 0.0f && n < 1.0f) << x << "," << y;
        }
}

struct SizeCase
{
    int width, height;
    float scale;
    int imageWidth, imageHeight;
};

TEST_F (PlateRenderingTest, ImageHoldsThePlateAndItsShadowMargin)
{
    constexpr SizeCase cases[] {
        { 682, 150, 2.0f, 1492, 428 },
        { 76, 500, 3.0f, 420, 1692 },
        { 101, 60, 2.5f, 413, 310 },
        { 4, 4, 2.0f, 136, 136 }, // the inner panel shrinks to nothing
        { 0, 0, 2.0f, 128, 128 },
    };

    for (const auto& c : cases)
    {
        const auto image = renderPlateImage (c.width, c.height, c.scale, 1, 0, {}, 12.0f);
        EXPECT_EQ (image.getWidth(), c.imageWidth) << c.width << " x " << c.height;
        EXPECT_EQ (image.getHeight(), c.imageHeight) << c.width << " x " << c.height;
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    }
}

TEST_F (PlateRenderingTest, SameArgumentsGiveBitIdenticalPixels)
{
    for (const auto finish : { 0, 1 })
        EXPECT_TRUE (identical (plate (17, finish), plate (17, finish))) << finish;

    EXPECT_TRUE (identical (plate (3, 1, 682, 150, 2.0f), plate (3, 1, 682, 150, 2.0f)));
}

TEST_F (PlateRenderingTest, VariantsDifferInGrainButNotInOutline)
{
    const auto a = plate (17);
    const auto b = plate (29);
    ASSERT_EQ (a.getBounds(), b.getBounds());

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    auto alphaDiffers = 0;
    auto colourDiffers = 0;
    auto panelPixels = 0;

    // The inner panel in image pixels at scale 2: margin 64 px, panel inset 3 design units, corners cut.
    const juce::Rectangle<int> panelCentre (64 + 30, 64 + 30, 300 - 60, 200 - 60);

    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
        {
            const auto ca = da.getPixelColour (x, y);
            const auto cb = db.getPixelColour (x, y);
            alphaDiffers += ca.getAlpha() != cb.getAlpha() ? 1 : 0;

            if (panelCentre.contains (x, y))
            {
                ++panelPixels;
                colourDiffers += ca != cb ? 1 : 0;
            }
        }

    EXPECT_EQ (alphaDiffers, 0);               // shadows, outline, facets and screws are the same
    EXPECT_GT (colourDiffers, panelPixels / 2); // the grain is not
}

TEST_F (PlateRenderingTest, BlackFinishIsBlackAndPurpleIsPurple)
{
    const auto centre = [] (const juce::Image& image)
    {
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    };

    const auto purple = centre (plate (5, 1));
    const auto black = centre (plate (5, 0));
    EXPECT_GT (purple.getBlue(), purple.getGreen() + 8);
    EXPECT_LT (std::abs (black.getBlue() - black.getRed()), 8);
}

struct ReferenceCase
{
    int width, height, variant;
};

// Every render scale the plates use (and 1, below it), both finishes, a wide plate with the large corner cut and a
// narrow one with the small cut; sizes whose pixel counts are not multiples of anything vectorised. The first finish
// of a size draws its shadows, the second starts from the ones the first left, and a third plate of the size after
// both must not find them drawn over.
TEST_F (PlateRenderingTest, RendersTheSamePixelsAsTheStraightforwardRenderer)
{
    constexpr ReferenceCase plates[] { { 125, 37, 17 }, { 37, 93, 37 } };

    for (const auto& c : plates)
        for (const auto scale : { 1.0f, 2.0f, 4.0f })
        {
            clearPlateShadowLayers();

            for (const auto finish : { 0, 1, 0 })
            {
                const auto spot = juce::Point<float> (0.3f * static_cast<float> (c.width), 6.4f);
                const auto cut = c.width >= 120 ? 18.0f : 12.0f;
                EXPECT_TRUE (
                    identical (renderPlateImage (c.width, c.height, scale, finish, c.variant, spot, cut),
                               reference::renderPlateImage (c.width, c.height, scale, finish, c.variant, spot, cut)))
                    << c.width << " x " << c.height << " at " << scale << ", finish " << finish;
            }
        }
}

TEST_F (PlateRenderingTest, GrainMatchesTheStraightforwardGrainAndLeavesTheSeedWhereItLeft)
{
    for (const auto& [width, height, ds] : { std::tuple { 1, 1, 0.8f }, { 37, 5, 1.6f }, { 301, 97, 3.2f } })
    {
        juce::Image fast (juce::Image::RGB, width, height, false), straight (juce::Image::RGB, width, height, false);
        juce::uint32 fastSeed = 2655670328u, straightSeed = 2655670328u;
        const auto gw = static_cast<float> (width) / ds, gh = static_cast<float> (height) / ds;

        renderGrain (fast, gw, gh, ds, 0, fastSeed);
        reference::renderGrain (straight, gw, gh, ds, 0, straightSeed);

        EXPECT_TRUE (identical (fast, straight)) << width << " x " << height;
        EXPECT_EQ (fastSeed, straightSeed) << width << " x " << height;
    }
}

// The blur must be juce's to the last bit, edges and rounding included, on sizes down to the smallest it takes.
TEST_F (PlateRenderingTest, BoxBlurMatchesJuceBlur)
{
    juce::Random random (11);

    for (const auto& [width, height, radius] : { std::tuple { 3, 3, 1 }, { 5, 40, 7 }, { 131, 67, 22 }, { 64, 9, 30 } })
    {
        juce::Image source (juce::Image::SingleChannel, width, height, true);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                source.setPixelAt (x, y,
                                   juce::Colour::fromRGBA (0, 0, 0, static_cast<juce::uint8> (random.nextInt (256))));

        juce::Image expected;
        juce::ImageEffects::applySingleChannelBoxBlurEffect (radius, source, expected);

        auto blurred = source.createCopy();
        boxBlurSingleChannel (blurred, radius);

        EXPECT_TRUE (identical (blurred, expected)) << width << " x " << height << ", radius " << radius;
    }
}

// Drawn into an image through a transform, a few rows at a time, the shadow must leave juce's pixels: no row drawn
// twice or missed where bands meet, also where the shadow runs off the image.
TEST_F (PlateRenderingTest, ShadowDrawnThroughATransformMatchesJuceDropShadow)
{
    const auto outline = chamferedRect ({ -6.0f, 4.0f, 90.0f, 37.0f }, 9.0f);
    const auto shadow = juce::Colours::black.withAlpha (0.95f);

    for (const auto& transform : { juce::AffineTransform::translation (40.0f, 40.0f).scaled (1.6f),
                                   juce::AffineTransform::translation (40.0f, 40.0f).scaled (3.2f),
                                   juce::AffineTransform::translation (7.0f, 5.0f),
                                   juce::AffineTransform::rotation (0.3f).scaled (1.3f, 2.1f) })
    {
        juce::Image banded (juce::Image::ARGB, 257, 171, true), expected (juce::Image::ARGB, 257, 171, true);
        drawPathShadow (banded, transform, outline, shadow, 22, { 0, 14 });

        {
            juce::Graphics g (expected);
            g.addTransform (transform);
            juce::DropShadow (shadow, 22, { 0, 14 }).drawForPath (g, outline);
        }

        EXPECT_TRUE (identical (banded, expected)) << transform.mat00 << ", " << transform.mat11;
    }
}
} // namespace
