#include "framework/ui/surfaces/Plates.h"

#include "tests/ui/SurfacesFixture.h"

using namespace corvel;
using namespace corvel::mirel;

namespace
{
/** A component that draws one plate from its own cache, as the kit's plate owners do. */
class PlateOwner final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { drawPlate (cache, g, *this, plate, finish, variant); }

    PlateCache cache;
    juce::Rectangle<int> plate { 40, 40, 150, 100 };
    int finish = 1;
    int variant = 0;
};

class PlatesTest : public test::GuiTest
{
protected:
    /** Paints the owner at a device scale; answers whether its plate image was rendered again. */
    bool paintRenders (float scale)
    {
        const auto* before = owner.cache.image.getPixelData().get();
        test::paintToImage (owner, scale);
        return owner.cache.image.getPixelData().get() != before;
    }

    PlateOwner owner;
};

struct HoldCase
{
    const char* what;
    float deviceScale;
    bool liveResize;
    float stored;
    float expected;
    float storedAfter;
};

TEST_F (PlatesTest, RenderScaleIsLimitedAndHeldDuringALiveResize)
{
    constexpr HoldCase cases[] {
        { "1.25 display", 1.25f, false, 0.0f, 2.0f, 2.0f },
        { "5.0 display", 5.0f, false, 0.0f, 4.0f, 4.0f },
        { "3.0 display", 3.0f, false, 2.0f, 3.0f, 3.0f },
        { "live resize keeps the stored scale", 3.0f, true, 2.0f, 2.0f, 2.0f },
        { "live resize without a stored scale stores one", 3.0f, true, 0.0f, 3.0f, 3.0f },
        { "stored scale is limited again", 3.0f, true, 7.0f, 4.0f, 7.0f },
    };

    for (const auto& c : cases)
    {
        auto stored = c.stored;
        EXPECT_FLOAT_EQ (holdPlateScale (c.deviceScale, c.liveResize, stored, 2.0f, 4.0f), c.expected) << c.what;
        EXPECT_FLOAT_EQ (stored, c.storedAfter) << c.what;
    }
}

TEST_F (PlatesTest, PlatesInsideAScaleHolderUseItsHeldScale)
{
    test::ScaleHolder holder;
    juce::Component between; // found through any depth of parents
    between.setBounds (0, 0, 300, 240);
    holder.hold (between);
    owner.setBounds (0, 0, 240, 180);
    between.addAndMakeVisible (owner);

    ASSERT_TRUE (paintRenders (3.0f));
    EXPECT_FLOAT_EQ (holder.plateScale, 3.0f); // the holder now knows surface images are in use

    holder.liveResize = true;
    EXPECT_FALSE (paintRenders (2.0f)); // resizing: the image keeps its scale
    EXPECT_FLOAT_EQ (owner.cache.scale, 3.0f);

    holder.liveResize = false;
    EXPECT_TRUE (paintRenders (2.0f)); // settled: the new scale is taken
    EXPECT_FLOAT_EQ (owner.cache.scale, 2.0f);

    between.removeChildComponent (&owner);
}

struct RenderCase
{
    const char* what;
    float scale;
    juce::Rectangle<int> plate;
    int finish, variant;
    bool renders;
};

TEST_F (PlatesTest, PlateCacheRendersOnlyWhenItsKeyChanges)
{
    owner.setBounds (0, 0, 300, 240);

    const RenderCase cases[] {
        { "first paint", 2.0f, { 40, 40, 150, 100 }, 1, 0, true },
        { "the same again", 2.0f, { 40, 40, 150, 100 }, 1, 0, false },
        { "moved, same size", 2.0f, { 52, 31, 150, 100 }, 1, 0, false },
        { "scale + 0.005", 2.005f, { 52, 31, 150, 100 }, 1, 0, false },
        { "scale + 0.02", 2.02f, { 52, 31, 150, 100 }, 1, 0, true },
        { "device scale 1 renders at 2", 1.0f, { 52, 31, 150, 100 }, 1, 0, true },
        { "device scale 1.5 is still 2", 1.5f, { 52, 31, 150, 100 }, 1, 0, false },
        { "finish", 1.5f, { 52, 31, 150, 100 }, 0, 0, true },
        { "variant", 1.5f, { 52, 31, 150, 100 }, 0, 7, true },
        { "width", 1.5f, { 52, 31, 151, 100 }, 0, 7, true },
        { "height", 1.5f, { 52, 31, 151, 99 }, 0, 7, true },
    };

    for (const auto& c : cases)
    {
        owner.plate = c.plate;
        owner.finish = c.finish;
        owner.variant = c.variant;
        EXPECT_EQ (paintRenders (c.scale), c.renders) << c.what;
    }

    EXPECT_EQ (owner.cache.width, 151);
    EXPECT_EQ (owner.cache.height, 99);
    EXPECT_EQ (owner.cache.variant, 7);
    EXPECT_EQ (owner.cache.finish, 0);
}

TEST_F (PlatesTest, CornerCutGrowsFromAWidthOf120)
{
    EXPECT_FLOAT_EQ (plateCornerCut (119), 12.0f);
    EXPECT_FLOAT_EQ (plateCornerCut (120), 18.0f);
}

/** A white one-pixel column drawn snapped at (5.3, 2) in a child at x = 3, through a context of the given
    device scale; answers the device pixels.
*/
juce::Image drawSnappedColumn (juce::Component& child, float deviceScale)
{
    juce::Image column (juce::Image::ARGB, 1, 4, true);
    column.clear (column.getBounds(), juce::Colours::white);

    juce::Image target (juce::Image::ARGB, 80, 40, true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (deviceScale));
    g.setOrigin (3, 0);
    g.setColour (juce::Colours::white.withAlpha (0.2f)); // the brush's opacity must not dim the image
    drawImageSnapped (g, child, column, { 5.3f, 2.0f }, deviceScale);
    return target;
}

/** One crisp column at device x, nothing beside it. */
void expectCrispColumnAt (const juce::Image& target, int x)
{
    EXPECT_EQ (target.getPixelAt (x, 5).getAlpha(), 255);
    EXPECT_EQ (target.getPixelAt (x - 1, 5).getAlpha(), 0);
    EXPECT_EQ (target.getPixelAt (x + 1, 5).getAlpha(), 0);
}

TEST_F (PlatesTest, SnappedImagesLandOnWholeDevicePixels)
{
    juce::Component parent, child;
    parent.setBounds (0, 0, 40, 20);
    child.setBounds (3, 0, 30, 20);
    parent.addChildComponent (child);

    // (3 + 5.3) x 2 = 16.6 device pixels rounds to 17.
    expectCrispColumnAt (drawSnappedColumn (child, 2.0f), 17);
}

TEST_F (PlatesTest, SnappedImagesLandOnWholeDevicePixelsUnderAScaledParent)
{
    // A host scaling the editor: the content carries the transform, the window counts device pixels.
    juce::Component window, content, child;
    window.setBounds (0, 0, 80, 40);
    content.setBounds (0, 0, 40, 20);
    content.setTransform (juce::AffineTransform::scale (1.5f));
    child.setBounds (3, 0, 30, 20);
    window.addChildComponent (content);
    content.addChildComponent (child);

    // (3 + 5.3) x 1.5 = 12.45 device pixels rounds to 12.
    expectCrispColumnAt (drawSnappedColumn (child, 1.5f), 12);
}
} // namespace
