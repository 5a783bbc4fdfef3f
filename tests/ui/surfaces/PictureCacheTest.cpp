/*
 * Tests for PictureCache, which keeps a painted picture of a component and copies it back instead
 * of painting again. The Still component draws the same picture either through a cache (whole
 * component or one area) or straight, and counts how often the picture itself is painted.
 * largestDifference compares the results channel by channel. The tests check that copies match
 * straight painting, that a new picture is painted only when key, size or scale change, that named
 * caches share pictures without one owner overwriting what others copy, and that nothing is stored
 * during a live resize.
 */
#include "framework/ui/surfaces/PictureCache.h"

#include "tests/ui/SurfacesFixture.h"

#include <cstdlib>

using namespace corvel;
using namespace corvel::mirel;

namespace
{
/** Soft edges, half-transparent paint and text: what a picture must keep exactly as painting it would. */
void paintStill (juce::Graphics& g)
{
    g.setColour (juce::Colours::orange.withAlpha (0.6f));
    g.fillEllipse (3.3f, 2.7f, 31.0f, 17.5f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (10.25f, 6.5f, 20.0f, 9.75f));
    g.setColour (juce::Colours::black);
    g.setFont (juce::FontOptions (11.0f));
    g.drawText ("-12.5", juce::Rectangle<float> (4.0f, 4.0f, 34.0f, 14.0f), juce::Justification::centred);
}

/** Paints its still picture through a cache, or straight when it has none. */
class Still final : public juce::Component
{
public:
    // An empty area, the default, selects the draw overload that pictures the whole component; the
    // fixed 40 by 24 bounds are the size the area test expects back from the cache.
    explicit Still (PictureCache* cacheToUse, juce::Rectangle<int> pictureArea = {})
        : cache (cacheToUse), area (pictureArea)
    {
        setBounds (0, 0, 40, 24);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkblue);

        // An opaque picture covers its area: it paints the fill under the rest itself.
        const auto picture = [this] (juce::Graphics& pg)
        {
            // Counts runs of the picture lambda, so a test can tell a fresh painting from a copy
            // or a shared picture.
            ++paints;

            if (opaque)
                pg.fillAll (juce::Colours::darkblue);

            // Key 1 leaves the picture plain. Any other key also fills it with that value as an
            // opaque colour, so 0x203040 gives visibly different pixels at the same size.
            if (key != 1)
                pg.fillAll (juce::Colour (static_cast<juce::uint32> (key)).withAlpha (1.0f));

            paintStill (pg);
        };

        // With no cache the lambda paints straight into g, which gives the reference image.
        if (cache == nullptr)
            picture (g);
        else if (area.isEmpty())
            cache->draw (g, *this, key, picture);
        else
            cache->draw (g, *this, area, key, picture);
    }

    PictureCache* cache;
    juce::Rectangle<int> area;
    std::uint64_t key = 1;
    bool opaque = false;
    int paints = 0;
};

// Only red, green and blue are compared, over a's bounds; alpha is ignored.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    auto largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }

    // Returns 0 for identical colour channels; tests allow up to 2 where copying may round.
    return largest;
}

class PictureCacheTest : public test::GuiTest
{
};

TEST_F (PictureCacheTest, ACopiedPictureLooksAsPaintingItDoes)
{
    for (const auto opaque : { false, true })
    {
        PictureCache cache (opaque);
        Still cached (&cache), straight (nullptr);
        cached.opaque = straight.opaque = opaque;

        for (const auto scale : { 1.0f, 1.5f, 2.0f, 0.75f })
        {
            const auto expected = test::paintToImage (straight, scale);
            // The first paint at a scale makes the picture; the second, labelled copied, is drawn
            // from it.
            EXPECT_LE (largestDifference (test::paintToImage (cached, scale), expected), 2) << scale << (opaque ? ", opaque" : "");
            EXPECT_LE (largestDifference (test::paintToImage (cached, scale), expected), 2) << scale << (opaque ? ", opaque" : "") << ", copied";
        }
    }
}

TEST_F (PictureCacheTest, PaintsAnewOnlyForAnotherKeySizeOrScale)
{
    PictureCache cache;
    Still still (&cache);

    test::paintToImage (still, 2.0f);
    test::paintToImage (still, 2.0f);
    // The same scale twice gives one render; scale 1 then adds a second.
    EXPECT_EQ (cache.getRenderCount(), 1);

    test::paintToImage (still, 1.0f);
    EXPECT_EQ (cache.getRenderCount(), 2);

    still.key = 2;
    test::paintToImage (still, 1.0f);
    EXPECT_EQ (cache.getRenderCount(), 3);

    // A one-unit change of width is enough to paint anew, and only once.
    still.setSize (41, 24);
    test::paintToImage (still, 1.0f);
    test::paintToImage (still, 1.0f);
    EXPECT_EQ (cache.getRenderCount(), 4);
}

TEST_F (PictureCacheTest, ASharedPictureIsPaintedOnceForEveryComponentAndKeptFromItsPainterRepaintingIt)
{
    // Clears pictures kept by earlier tests, so the first painter here really paints. The three
    // caches named alike share; the unnamed one does not.
    PictureCache::forgetSharedPictures();
    PictureCache first (false, "test still"), second (false, "test still"), third (false, "test still"), unshared;
    Still a (&first), b (&second), c (&third), d (&unshared);

    test::paintToImage (a, 2.0f);
    // Copied because first's image is about to change.
    const auto keyOne = first.getImage().createCopy();
    test::paintToImage (b, 2.0f);
    test::paintToImage (d, 2.0f);
    EXPECT_EQ (b.paints, 0);
    EXPECT_TRUE (second.getImage() == first.getImage()); // the same pixels, not a copy
    EXPECT_EQ (d.paints, 1);                             // a cache without a name shares nothing

    // The first one's next picture, of the same size, must not be painted into the one the others copy.
    a.key = 0x203040;
    // A painted anew at the same size; c must still be handed the old shared picture, unchanged.
    test::paintToImage (a, 2.0f);
    test::paintToImage (c, 2.0f);
    EXPECT_EQ (c.paints, 0);
    EXPECT_EQ (largestDifference (third.getImage(), keyOne), 0);
    EXPECT_EQ (largestDifference (second.getImage(), keyOne), 0);
    EXPECT_GT (largestDifference (first.getImage(), keyOne), 0);

    // Another scale, or a process that forgot them, paints anew.
    test::paintToImage (b, 1.0f);
    EXPECT_EQ (b.paints, 1);
    // After forgetting, c has nothing to share and paints itself.
    PictureCache::forgetSharedPictures();
    c.key = 0x203040;
    test::paintToImage (c, 2.0f);
    EXPECT_EQ (c.paints, 1);
}

TEST_F (PictureCacheTest, APictureOfAnAreaLeavesTheRestAlone)
{
    PictureCache cache;
    Still still (&cache, { 10, 4, 20, 12 });

    const auto image = test::paintToImage (still, 2.0f);
    // The test expects the component's 40 by 24 here, neither the area's 20 by 12 nor a size
    // doubled by scale 2.
    EXPECT_EQ (cache.getImage().getWidth(), 40);
    EXPECT_EQ (cache.getImage().getHeight(), 24);

    // Outside the area only the component's own fill; inside, the picture's white bar over it.
    EXPECT_EQ (test::pixelAt (image, { 8.0f, 10.0f }, 2.0f), juce::Colours::darkblue);
    // The point at x 12 lies inside the area, which spans 10 to 30 across.
    EXPECT_NE (test::pixelAt (image, { 12.0f, 10.0f }, 2.0f), juce::Colours::darkblue);
}

TEST_F (PictureCacheTest, MakesNoPictureDuringALiveResize)
{
    test::ScaleHolder holder;
    PictureCache cache;
    Still still (&cache);
    holder.hold (still);

    // During a live resize the picture is painted straight: nothing is rendered into the cache,
    // yet the pixels still appear.
    holder.liveResize = true;
    const auto during = test::paintToImage (still, 1.25f);
    EXPECT_EQ (cache.getRenderCount(), 0);
    EXPECT_NE (test::pixelAt (during, { 12.0f, 10.0f }, 1.25f), juce::Colours::darkblue);

    holder.liveResize = false;
    test::paintToImage (still, 1.25f);
    EXPECT_EQ (cache.getRenderCount(), 1);
}

// Keys depend on the order of values, on their count (a trailing 0 counts) and on every bit of
// each value.
TEST (PictureCacheKey, EveryValueCounts)
{
    EXPECT_EQ (PictureCache::makeKey ({ 1, 2, 3 }), PictureCache::makeKey ({ 1, 2, 3 }));
    EXPECT_NE (PictureCache::makeKey ({ 1, 2, 3 }), PictureCache::makeKey ({ 1, 3, 2 }));
    EXPECT_NE (PictureCache::makeKey ({ 1, 2 }), PictureCache::makeKey ({ 1, 2, 0 }));
    EXPECT_NE (PictureCache::makeKey ({ 256 }), PictureCache::makeKey ({ 1 }));
}
} // namespace
