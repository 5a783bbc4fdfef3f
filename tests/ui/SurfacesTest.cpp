/*
 * Exercises the surface helpers of the mirel skin: how the stored finish is read and offered in a
 * menu, how drop shadows are keyed, cached and placed, how value text and captions shrink to fit,
 * and that every helper paints within its area at each scale. The fixture switches to the mirel
 * skin and empties the shared shadow cache before each test, so every cache count below starts
 * from zero. Counts taken by wellShadows add up across calls within one test, because nothing
 * empties the cache between them.
 */
#include "framework/ui/Fonts.h"
#include "framework/ui/Surfaces.h"
#include "framework/ui/Theme.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;
using namespace corvel::mirel;

namespace
{
class SurfacesTest : public test::GuiTest
{
protected:
    // ShadowCache is a single shared instance, so without this clear the entries of an earlier
    // test would shift every expected count.
    SurfacesTest()
    {
        Accent accent;
        applySkin (Skin::mirel, accent);
        ShadowCache::getInstance().clear();
    }

    // Puts the studio skin back, so tests that run later in the same process do not paint with the
    // mirel skin.
    ~SurfacesTest() override
    {
        Accent accent;
        applySkin (Skin::studio, accent);
    }

    /** Draws one glass well into a scratch image and answers how many shadows the cache then holds. */
    static size_t wellShadows (juce::Rectangle<float> r, float scale = 1.0f)
    {
        // The scale transform goes on before drawing so the well is drawn at device size; the
        // returned size counts every entry stored so far, not just this draw's.
        juce::Image image (juce::Image::ARGB, 200, 120, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawGlassWell (g, r, 1);
        return ShadowCache::getInstance().size();
    }
};

struct FinishCase
{
    const char* what;
    juce::var stored; // void: property absent
    Finish expected;
};

// Absent and 1 read purple, whether 1 is stored as a number or as the text "1"; every other
// number, including 2 and -1, reads black.
TEST_F (SurfacesTest, FinishReadsPurpleOnlyForOne)
{
    const FinishCase cases[] {
        { "absent", juce::var(), Finish::purple },
        { "1", 1, Finish::purple },
        { "0", 0, Finish::black },
        { "2", 2, Finish::black },
        { "-1", -1, Finish::black },
        { "text 1", "1", Finish::purple },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree state ("STATE");
        if (! c.stored.isVoid())
            state.setProperty (ids::finish, c.stored, nullptr);
        EXPECT_EQ (getFinish (state), c.expected) << c.what;
    }

    // Any argument other than 1, even -7, gives the black palette; entries 0 and 13 differ between
    // the two palettes.
    EXPECT_EQ (finishPalette (1)[0], juce::Colour (0xff201940));
    for (const auto other : { 0, 2, -7 })
        EXPECT_EQ (finishPalette (other)[0], juce::Colour (0xff18181b)) << other;
    EXPECT_EQ (finishPalette (0)[13], juce::Colour (0xff141416));
    EXPECT_EQ (finishPalette (1)[13], juce::Colour (0xff141127));
}

TEST_F (SurfacesTest, ColourMenuStoresTheChoiceOutsideTheUndoHistory)
{
    juce::UndoManager undo;
    juce::ValueTree state ("STATE");
    auto changes = 0;

    juce::PopupMenu menu;
    // The callback counts changes: each item's action should store the finish and call it exactly
    // once.
    addFinishMenu (menu, state, [&] { ++changes; });

    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    const auto& colourItem = top.getItem();
    EXPECT_EQ (colourItem.text, "Colour");
    EXPECT_TRUE (colourItem.isEnabled);
    ASSERT_NE (colourItem.subMenu, nullptr);
    // The menu holds a single top-level "Colour" item whose submenu carries the choices.
    EXPECT_FALSE (top.next());

    std::vector<const juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it (*colourItem.subMenu); it.next();)
        items.push_back (&it.getItem());

    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0]->text, "Purple");
    EXPECT_EQ (items[1]->text, "Black");
    EXPECT_TRUE (items[0]->isTicked); // absent reads purple
    EXPECT_FALSE (items[1]->isTicked);

    // Black stores 0 and Purple stores 1, read back as ints.
    items[1]->action();
    EXPECT_EQ (static_cast<int> (state.getProperty (ids::finish)), 0);
    EXPECT_EQ (changes, 1);

    items[0]->action();
    EXPECT_EQ (static_cast<int> (state.getProperty (ids::finish)), 1);
    EXPECT_EQ (changes, 2);
    EXPECT_FALSE (undo.canUndo());

    juce::PopupMenu again;
    // setProperty returns the tree itself, so this menu is built over the state now holding 0,
    // with an empty change function; Purple comes first, so only the second item is ticked.
    addFinishMenu (again, state.setProperty (ids::finish, 0, nullptr), {});
    juce::PopupMenu::MenuItemIterator outer (again);
    ASSERT_TRUE (outer.next());
    juce::PopupMenu::MenuItemIterator inner (*outer.getItem().subMenu);
    ASSERT_TRUE (inner.next());
    EXPECT_FALSE (inner.getItem().isTicked);
    ASSERT_TRUE (inner.next());
    EXPECT_TRUE (inner.getItem().isTicked);
    inner.getItem().action(); // no change function: nothing to call
    EXPECT_EQ (static_cast<int> (state.getProperty (ids::finish)), 0);
}

struct WellCase
{
    const char* what;
    juce::Rectangle<float> well;
    size_t shadowsAfter;
};

TEST_F (SurfacesTest, WellsShareShadowsByShapeAndQuarterPixelPhase)
{
    const WellCase cases[] {
        { "first well", { 10.0f, 10.0f, 40.0f, 20.0f }, 1 },
        { "moved by whole pixels", { 57.0f, 31.0f, 40.0f, 20.0f }, 1 },
        { "moved by 0.1: rounds to the same phase", { 10.1f, 10.0f, 40.0f, 20.0f }, 1 },
        { "moved by 0.3: a quarter-pixel phase", { 10.3f, 10.0f, 40.0f, 20.0f }, 2 },
        { "the same phase elsewhere", { 80.3f, 60.0f, 40.0f, 20.0f }, 2 },
        { "vertical phase", { 10.0f, 10.5f, 40.0f, 20.0f }, 3 },
        { "another size", { 10.0f, 10.0f, 41.0f, 20.0f }, 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (wellShadows (c.well), c.shadowsAfter) << c.what;
}

TEST_F (SurfacesTest, ShadowKeyNamesEveryInput)
{
    juce::Path p;
    p.addRectangle (3.3f, 7.9f, 10.0f, 5.0f);
    // The 10 by 5 rectangle appears as 40x20, four times its size; 3.3 and 7.9 become the phases
    // 0.25 and 1, their nearest quarters. The colour is its ARGB value as an unsigned number
    // (0xe6000000 is 3858759680), followed by the radius and then the offset.
    EXPECT_EQ (shadowKey (p, juce::Colour (0xe6000000), 6, { 0, 2 }, "glass"), "glass:40x20:0.25,1:3858759680:6:0,2");
    EXPECT_EQ (shadowKey (p, juce::Colours::black, 4, { -3, 1 }, "k"), "k:40x20:0.25,1:4278190080:4:-3,1");
}

TEST_F (SurfacesTest, ShadowCacheEmptiesOnlyWhenItWouldPassItsLimit)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    juce::Path shape;
    shape.addEllipse (4.0f, 4.0f, 10.0f, 10.0f);

    auto& cache = ShadowCache::getInstance();
    const auto shadow = [&] (int n) { drawCachedShadow (g, shape, juce::Colours::black, 3, {}, juce::String (n)); };

    // Each n gives a distinct key through its tag, so every call here is a miss.
    for (int n = 1; n <= 257; ++n)
        shadow (n);
    EXPECT_EQ (cache.size(), 257u); // 256 is not more than 256: the 257th is simply added

    shadow (1);
    EXPECT_EQ (cache.size(), 257u); // a hit adds nothing

    shadow (258);
    EXPECT_EQ (cache.size(), 1u); // found 257, emptied, then stored alone
    EXPECT_NE (cache.find (shadowKey (shape, juce::Colours::black, 3, {}, "258")), nullptr);
}

TEST_F (SurfacesTest, CachedShadowLandsWhereTheShapeIs)
{
    // A shadow with an offset to the left and up must still sit around the shape, not beside it.
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        juce::Path square;
        square.addRectangle (40.25f, 40.0f, 20.0f, 20.0f);
        drawCachedShadow (g, square, juce::Colours::black, 4, { -6, -6 }, "square");
    }

    // The square's centre is about (50, 50); the offset of -6 on each axis moves it to about (44,
    // 44), and a tolerance of 2 allows for the blur and the quarter-pixel phase.
    const auto drawn = test::opaqueBounds (image, 8);
    EXPECT_NEAR (drawn.getCentreX(), 50 - 6, 2);
    EXPECT_NEAR (drawn.getCentreY(), 50 - 6, 2);
}

TEST_F (SurfacesTest, ValueTextLosesTrackingThenShrinksButNotBelowItsFloor)
{
    // With 500 of width the text fits at its natural size: valueFont at 14 with tracking 3.
    const auto natural = layoutValueText (500.0f, "12.5", 14.0f, "kHz");
    ASSERT_GT (natural.unitWidth, 3);
    EXPECT_FLOAT_EQ (natural.valueFont.getHeight(), valueFont (14.0f, 3).getHeight());

    // At 90% of the natural width the tracking is dropped first, and then the height shrinks.
    const auto tight = layoutValueText (static_cast<float> (natural.valueWidth + natural.unitWidth) * 0.9f, "12.5",
                                        14.0f, "kHz");
    EXPECT_FLOAT_EQ (tight.valueFont.getExtraKerningFactor(), 0.0f);
    EXPECT_LT (tight.valueFont.getHeight(), natural.valueFont.getHeight());

    // A width of 4 cannot fit, so both fonts stop at 0.78 of their natural height, their floor.
    const auto crushed = layoutValueText (4.0f, "12.5", 14.0f, "kHz");
    EXPECT_FLOAT_EQ (crushed.valueFont.getHeight(), natural.valueFont.getHeight() * 0.78f);
    EXPECT_FLOAT_EQ (crushed.unitFont.getHeight(), natural.unitFont.getHeight() * 0.78f);

    EXPECT_EQ (layoutValueText (500.0f, "12.5", 14.0f, {}).unitWidth, 0); // no unit, no gap
}

TEST_F (SurfacesTest, TrackedCaptionShrinksOnlyWithAWidthLimit)
{
    auto width = 0.0f;
    // A limit of 0 means no limit, so the caption keeps its tracking of 0.08 however long it is.
    const auto free = fitTrackedCaption ("A VERY LONG CAPTION", 11.5f, 0.0f, width);
    EXPECT_FLOAT_EQ (free.getExtraKerningFactor(), 0.08f);
    const auto naturalHeight = free.getHeight();

    // At a limit of 10 the tracking falls to 0.03 and the height stops at 0.8 of natural.
    const auto limited = fitTrackedCaption ("A VERY LONG CAPTION", 11.5f, 10.0f, width);
    EXPECT_FLOAT_EQ (limited.getExtraKerningFactor(), 0.03f);
    EXPECT_FLOAT_EQ (limited.getHeight(), naturalHeight * 0.8f);
}

TEST_F (SurfacesTest, ALabelReplacesTheBeadsMetalCore)
{
    // Both bead shapes, 0 and 1, are checked at the centre pixel.
    for (const auto shape : { 0, 1 })
    {
        const auto centreOf = [shape] (const juce::String& label)
        {
            juce::Image image (juce::Image::ARGB, 60, 60, true);
            juce::Graphics g (image);
            drawBead (g, { 30.0f, 30.0f }, shape, 10.0f, false, label, 0.0f);
            return image.getPixelAt (30, 30);
        };

        EXPECT_GT (centreOf ({}).getBrightness(), 0.3f) << shape;        // the brushed-metal core
        EXPECT_LT (centreOf (" ").getBrightness(), 0.05f) << shape;      // a label (here blank): black body only
    }
}

TEST_F (SurfacesTest, HelpersPaintAtEveryScaleWithoutTouchingOutsideTheirArea)
{
    for (const auto scale : test::paintScales)
    {
        // The image side is 200 logical units scaled and rounded up, so every helper, drawn at
        // logical coordinates below 200, should land inside it.
        const auto size = static_cast<int> (std::ceil (200.0f * scale));
        juce::Image image (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawGlassWell (g, { 20.0f, 20.0f, 60.0f, 24.0f }, 0);
            drawValueText (g, { 20.0f, 20.0f, 60.0f, 24.0f }, "-6.0", 13.5f, "dB", 1.0f,
                           juce::Justification::centred, colours::pearlBright);
            drawTrackedCaption (g, "Peak", 100.0f, 80.0f, 11.5f, 0.92f, 65.6f);
            drawBead (g, { 40.0f, 120.0f }, 1, 6.5f, true, {}, 0.0f);
            drawBead (g, { 80.0f, 120.0f }, 0, 6.0f, false, "2", 0.0f);
            juce::Path engraving;
            engraving.startNewSubPath (120.0f, 120.0f);
            engraving.lineTo (180.0f, 124.0f);
            strokeEngraved (g, engraving, 1.0f);
            drawDashedLine (g, { 120.0f, 140.0f, 180.0f, 140.0f }, 0.5f);
            drawScreenText (g, "1 kHz", { 120.0f, 150.0f, 60.0f, 14.0f }, 0.8f, 11.0f, juce::Justification::left, 2);
        }

        // At least one pixel above alpha 16 shows that something was drawn at this scale.
        EXPECT_GT (test::countOpaquePixels (image, 16), 0) << scale;
        EXPECT_TRUE (juce::Rectangle<int> (size, size).contains (test::opaqueBounds (image))) << scale;
    }

    juce::Image backdrop (juce::Image::ARGB, 300, 120, true);
    {
        juce::Graphics g (backdrop);
        drawScreenBackdrop (g, { 10.0f, 10.0f, 280.0f, 100.0f });
    }
    // The backdrop fills exactly its rectangle, with nothing beyond its edges.
    EXPECT_EQ (test::opaqueBounds (backdrop), juce::Rectangle<int> (10, 10, 280, 100));
}
} // namespace
