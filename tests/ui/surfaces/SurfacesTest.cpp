/*
 * Exercises the mirel surface helpers and checks them against fixed expectations or against a
 * second drawing: reading the finish property and its palettes, the finish menu, sharing and
 * evicting cached shadows, fitting value text and captions, bead cores, where each helper's ink
 * may land at many scales, copies of the stored screen backdrop, and the backdrop against a
 * reference that strokes every ellipse whole. The fixture switches to the mirel skin and empties
 * the single shared shadow cache before each test, then switches back to the studio skin
 * afterwards. As a result, the cache sizes the shadow tests check count only shadows drawn in that
 * same test.
 */
#include "framework/ui/look/Fonts.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

#include <functional>

using namespace corvel;
using namespace corvel::mirel;

namespace
{
class SurfacesTest : public test::GuiTest
{
protected:
    SurfacesTest()
    {
        Accent accent;
        applySkin (Skin::mirel, accent);
        // The cache is one instance for the whole program, so without this the counts in the well
        // and limit tests would include shadows drawn by earlier tests.
        ShadowCache::getInstance().clear();
    }

    ~SurfacesTest() override
    {
        Accent accent;
        // Switches back so later tests in the program do not run with the mirel skin still
        // applied.
        applySkin (Skin::studio, accent);
    }

    /** Draws one glass well into a scratch image and answers how many shadows the cache then holds. */
    static size_t wellShadows (juce::Rectangle<float> r, float scale = 1.0f)
    {
        // The cache is not cleared between calls, so the size returned here grows with each new
        // shape or phase; the well cases therefore list a running total.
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
    // Anything not void is stored exactly as given, so the text "1" is tested as text and not as a
    // number.
    juce::var stored; // void: property absent
    Finish expected;
};

TEST_F (SurfacesTest, FinishReadsPurpleOnlyForOne)
{
    // Only absence, the number 1 or the text "1" read as purple; every other stored number,
    // including 2 and -1, reads as black.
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

    EXPECT_EQ (finishPalette (1)[0], juce::Colour (0xff201940));
    // Any finish other than 1 gets the black palette, including values getFinish could never
    // produce, such as -7.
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
    // The change function counts calls, so the checks below can show that each choice calls it
    // exactly once.
    addFinishMenu (menu, state, [&] { ++changes; });

    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    const auto& colourItem = top.getItem();
    EXPECT_EQ (colourItem.text, "Colour");
    EXPECT_TRUE (colourItem.isEnabled);
    ASSERT_NE (colourItem.subMenu, nullptr);
    // The menu's only top-level item is the "Colour" submenu; the finish choices sit inside it.
    EXPECT_FALSE (top.next());

    std::vector<const juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it (*colourItem.subMenu); it.next();)
        items.push_back (&it.getItem());

    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0]->text, "Purple");
    EXPECT_EQ (items[1]->text, "Black");
    EXPECT_TRUE (items[0]->isTicked); // absent reads purple
    EXPECT_FALSE (items[1]->isTicked);

    // Choosing Black stores 0, and choosing Purple then stores 1; each choice is one change.
    items[1]->action();
    EXPECT_EQ (static_cast<int> (state.getProperty (ids::finish)), 0);
    EXPECT_EQ (changes, 1);

    items[0]->action();
    EXPECT_EQ (static_cast<int> (state.getProperty (ids::finish)), 1);
    EXPECT_EQ (changes, 2);
    EXPECT_FALSE (undo.canUndo());

    juce::PopupMenu again;
    // ValueTree::setProperty returns the tree itself, so this menu is built from a state that
    // already holds 0, which ticks Black and leaves Purple unticked.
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
    // Traced against the running count: 10.1 keeps phase 0 and is reused; 10.3 rounds to a
    // quarter-pixel phase of 0.25 and is new; 80.3 has the same phase and size and is reused; a y
    // of 10.5 gives a new vertical phase; and a width of 41 is a new shape.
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
    // As the expected strings show, the key lists the tag, the size in quarter units (10 x 5
    // becomes 40x20), each position rounded to a quarter (3.3 gives 0.25, 7.9 gives 1), the colour
    // as an unsigned ARGB number (0xe6000000 is 3858759680), the radius and the offset.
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
    // The tag is the only thing that varies, so every n gives a distinct key while the shape stays
    // the same.
    const auto shadow = [&] (int n) { drawCachedShadow (g, shape, juce::Colours::black, 3, {}, juce::String (n)); };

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
        // A quarter-pixel x gives the shadow a non-zero phase, so the test also covers placement
        // of an image cached at a fractional phase.
        square.addRectangle (40.25f, 40.0f, 20.0f, 20.0f);
        drawCachedShadow (g, square, juce::Colours::black, 4, { -6, -6 }, "square");
    }

    const auto drawn = test::opaqueBounds (image, 8);
    // The square's centre is at about 50; shifting it by -6 puts the shadow's centre near 44, and
    // 2 pixels are allowed for blur and rounding.
    EXPECT_NEAR (drawn.getCentreX(), 50 - 6, 2);
    EXPECT_NEAR (drawn.getCentreY(), 50 - 6, 2);
}

TEST_F (SurfacesTest, ValueTextLosesTrackingThenShrinksButNotBelowItsFloor)
{
    // A width of 500 fits everything, so this gives the untouched layout that the narrower cases
    // are measured against.
    const auto natural = layoutValueText (500.0f, "12.5", 14.0f, "kHz");
    ASSERT_GT (natural.unitWidth, 3);
    EXPECT_FLOAT_EQ (natural.valueFont.getHeight(), valueFont (14.0f, 3).getHeight());

    // 90 % of the natural total width is too narrow: tracking is dropped first, and the text must
    // still shrink.
    const auto tight = layoutValueText (static_cast<float> (natural.valueWidth + natural.unitWidth) * 0.9f, "12.5",
                                        14.0f, "kHz");
    EXPECT_FLOAT_EQ (tight.valueFont.getExtraKerningFactor(), 0.0f);
    EXPECT_LT (tight.valueFont.getHeight(), natural.valueFont.getHeight());

    // Four units cannot fit any text, so both fonts stop at their floor of 0.78 times the natural
    // height.
    const auto crushed = layoutValueText (4.0f, "12.5", 14.0f, "kHz");
    EXPECT_FLOAT_EQ (crushed.valueFont.getHeight(), natural.valueFont.getHeight() * 0.78f);
    EXPECT_FLOAT_EQ (crushed.unitFont.getHeight(), natural.unitFont.getHeight() * 0.78f);

    EXPECT_EQ (layoutValueText (500.0f, "12.5", 14.0f, {}).unitWidth, 0); // no unit, no gap
}

TEST_F (SurfacesTest, TrackedCaptionShrinksOnlyWithAWidthLimit)
{
    auto width = 0.0f;
    // A maximum width of 0 counts as no limit here, so the caption keeps its full 0.08 tracking
    // and its natural height.
    const auto free = fitTrackedCaption ("A VERY LONG CAPTION", 11.5f, 0.0f, width);
    EXPECT_FLOAT_EQ (free.getExtraKerningFactor(), 0.08f);
    const auto naturalHeight = free.getHeight();

    // With a 10-unit limit, the tracking tightens to 0.03 and the height reaches 0.8 of natural,
    // which these checks treat as the smallest it goes.
    const auto limited = fitTrackedCaption ("A VERY LONG CAPTION", 11.5f, 10.0f, width);
    EXPECT_FLOAT_EQ (limited.getExtraKerningFactor(), 0.03f);
    EXPECT_FLOAT_EQ (limited.getHeight(), naturalHeight * 0.8f);
}

TEST_F (SurfacesTest, ALabelReplacesTheBeadsMetalCore)
{
    // Shape 0 is drawn round and shape 1 as a diamond, going by the cases further down.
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
    using Draw = std::function<void (juce::Graphics&)>;
    struct AreaCase
    {
        const char* what;
        Draw draw;
        juce::Rectangle<float> allowed; // the given area plus what the helper is specified to draw around it
    };

    // Each allowed area comes from the helper's inputs: the diamond's 19.2 is twice the 9.6
    // half-diagonal around (60, 120); the caption's 67.2 is 100 minus half of 65.6; and the
    // engraving's 118.3 to 181.7 is the line from 120 to 180 widened by 1.7 on each side.
    const AreaCase cases[] {
        { "glass well: its rim 1 px around, the highlight line up to 1.6 below",
          [] (juce::Graphics& g) {
              drawGlassWell (g, { 40.0f, 40.0f, 60.0f, 24.0f }, 0);
          },
          { 39.0f, 39.0f, 62.0f, 26.6f } },
        { "value text in its box",
          [] (juce::Graphics& g)
          {
              drawValueText (g, { 40.0f, 40.0f, 60.0f, 24.0f }, "-6.0", 13.5f, "dB", 1.0f, juce::Justification::centred,
                             colours::pearlBright);
          },
          { 40.0f, 40.0f, 60.0f, 24.0f } },
        { "tracked caption within its maximum width, on its baseline",
          [] (juce::Graphics& g) { drawTrackedCaption (g, "Peak", 100.0f, 80.0f, 11.5f, 0.92f, 65.6f); },
          { 67.2f, 68.0f, 65.6f, 15.0f } },
        { "hovered diamond bead: half-diagonal 9.6",
          [] (juce::Graphics& g) {
              drawBead (g, { 60.0f, 120.0f }, 1, 6.5f, true, {}, 0.0f);
          },
          { 50.4f, 110.4f, 19.2f, 19.2f } },
        { "round bead with a label: radius 7",
          [] (juce::Graphics& g) {
              drawBead (g, { 100.0f, 120.0f }, 0, 6.0f, false, "2", 0.0f);
          },
          { 93.0f, 113.0f, 14.0f, 14.0f } },
        { "engraved stroke: 1.7 either side of the path",
          [] (juce::Graphics& g)
          {
              juce::Path engraving;
              engraving.startNewSubPath (120.0f, 120.0f);
              engraving.lineTo (180.0f, 124.0f);
              strokeEngraved (g, engraving, 1.0f);
          },
          { 118.3f, 118.3f, 63.4f, 7.4f } },
        { "dashed line: half a unit either side",
          [] (juce::Graphics& g) {
              drawDashedLine (g, { 120.0f, 140.0f, 180.0f, 140.0f }, 0.5f);
          },
          { 120.0f, 139.5f, 60.0f, 1.0f } },
        { "screen text in its rectangle",
          [] (juce::Graphics& g) {
              drawScreenText (g, "1 kHz", { 120.0f, 150.0f, 60.0f, 14.0f }, 0.8f, 11.0f, juce::Justification::left, 2);
          },
          { 120.0f, 150.0f, 60.0f, 14.0f } },
        { "screen backdrop fills exactly its rectangle",
          [] (juce::Graphics& g) {
              drawScreenBackdrop (g, { 20.0f, 30.0f, 150.0f, 100.0f });
          },
          { 20.0f, 30.0f, 150.0f, 100.0f } },
    };

    for (const auto scale : test::paintScales)
        for (const auto& c : cases)
        {
            // A canvas well beyond every area: ink outside the allowed area would show.
            const auto size = static_cast<int> (std::ceil (220.0f * scale));
            juce::Image image (juce::Image::ARGB, size, size, true);
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                c.draw (g);
            }

            const auto ink = test::opaqueBounds (image);
            // The allowance is one device pixel on each side after scaling, then rounded outward
            // to whole pixels.
            const auto allowed = (c.allowed * scale).expanded (1.0f).getSmallestIntegerContainer(); // anti-aliasing
            // A helper that drew nothing would pass the containment check on its own, so some ink
            // is required too.
            EXPECT_GT (test::countOpaquePixels (image, 16), 0) << c.what << " at " << scale;
            EXPECT_TRUE (allowed.contains (ink))
                << c.what << " at " << scale << ": ink " << ink.toString() << ", allowed " << allowed.toString();
        }
}
} // namespace

// The stored backdrop must be the one a screen would paint itself, at whole and fractional scales, and every
// caller must get an image of its own to draw its grid on.
TEST_F (SurfacesTest, StoredBackdropIsTheOneDrawnInPlaceAndEachCallerGetsItsOwnCopy)
{
    // The editor's own screen (716 x 536) at the render scales of 100 % and 200 %, and an odd size at whole and
    // fractional scales, some of them off whole pixels.
    const struct { int width, height; float scale; } backdrops[] {
        { 716, 536, 2.0f }, { 716, 536, 4.0f }, { 201, 83, 1.0f }, { 201, 83, 1.25f }, { 201, 83, 1.5f },
        { 201, 83, 2.0f },  { 201, 83, 2.5f },  { 201, 83, 3.0f },
    };

    for (const auto& b : backdrops)
    {
        const auto scale = b.scale;
        const auto where = juce::String (b.width) + " x " + juce::String (b.height) + " at " + juce::String (scale);
        // The sizes are rounded, so at 1.25 or 2.5 the odd sizes do not end on whole pixels and
        // the scaled drawing covers their last row and column only in part.
        juce::Image drawn (juce::Image::RGB, juce::roundToInt (static_cast<float> (b.width) * scale),
                           juce::roundToInt (static_cast<float> (b.height) * scale), true);
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawScreenBackdrop (g, { static_cast<float> (b.width), static_cast<float> (b.height) });
        }

        auto first = screenBackdropImage (b.width, b.height, scale);
        EXPECT_TRUE (corvel::test::samePixelBytes (first, drawn)) << where;

        // Painting over the returned image and then asking again shows that the stored backdrop
        // was not changed, so each caller gets its own copy.
        first.clear (first.getBounds(), juce::Colours::red);
        EXPECT_TRUE (corvel::test::samePixelBytes (screenBackdropImage (b.width, b.height, scale), drawn)) << where;
    }
}

namespace
{
/** The backdrop as first written: every streak ellipse stroked whole. Frozen here on purpose, so the drawing
    that strokes only the curves reaching the display is held to it pixel for pixel. */
void drawBackdropStrokingWholeEllipses (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (colours::surfaceBlack);
    g.fillRect (r);

    const juce::Graphics::ScopedSaveState state (g);
    // Clipping to whole units keeps the streak strokes inside the area, as drawScreenBackdrop is
    // expected to.
    g.reduceClipRegion (r.toNearestInt());

    // The ellipses are centred below and to the left of the area, so only arcs of their upper
    // right cross it.
    const juce::Point<float> c (x - 0.25f * w, y + 1.9f * h);
    const auto placement = juce::AffineTransform::rotation (-0.12f).translated (c);
    const auto streak = juce::Colour (0xffcdcdd4);
    auto radius = 300.0f;

    // Traced: e = 0 strokes 3 wide at alpha 0.008 and the radius grows by 9 to 309; e = 1 strokes
    // 9 wide and grows by 23 to 332. Widths stay between 3 and 9, and each step between 9 and 31.
    for (int e = 0; radius < 2200.0f; ++e)
    {
        juce::Path ellipse;
        ellipse.addEllipse (-1.5f * radius, -radius, 3.0f * radius, 2.0f * radius);
        ellipse.applyTransform (placement);

        g.setColour (streak.withAlpha (std::abs (std::sin (1.7f * static_cast<float> (e))) * 0.014f + 0.008f));
        g.strokePath (ellipse, juce::PathStrokeType (static_cast<float> ((13 * e) % 7 + 3)));

        radius += static_cast<float> ((37 * e) % 23 + 9);
    }

    // The vignette is clear at 0.5 w, 0.45 h and reaches 0.7 alpha at the top-left corner,
    // darkening the rim over the streaks.
    g.setGradientFill (juce::ColourGradient (colours::surfaceBlack.withAlpha (0.0f), x + 0.5f * w, y + 0.45f * h,
                                             colours::surfaceBlack.withAlpha (0.7f), x, y, true));
    g.fillRect (r);
}

// The screen's sizes at the editor's smallest and largest layouts, one placed away from the origin, one tall and
// narrow (more of each ellipse's side crosses it), at whole and fractional scales.
TEST_F (SurfacesTest, BackdropPaintsTheSamePixelsAsStrokingEveryEllipseWhole)
{
    const juce::Rectangle<float> areas[] { { 682.0f, 180.0f }, { 1364.0f, 360.0f }, { 20.0f, 30.0f, 150.0f, 100.0f },
                                           { 7.5f, 3.25f, 120.0f, 420.0f } };

    for (const auto scale : { 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f })
        for (const auto& area : areas)
        {
            // This skips any case whose device width would pass 3000 pixels: the 1364-wide area is
            // skipped at scales of 2.5 and up, while 682 at 4 (2728) is still drawn.
            if (area.getWidth() * scale > 3000.0f)
                continue;

            // Four spare pixels past the bottom right hold edges that land off whole pixels, plus
            // anything the clip lets through at the border.
            const auto size = (area.getBottomRight() * scale + juce::Point<float> (4.0f, 4.0f)).toInt();
            juce::Image drawn (juce::Image::RGB, size.x, size.y, true);
            juce::Image reference (juce::Image::RGB, size.x, size.y, true);

            // Both images get the same scale transform and start black, so any byte that differs
            // comes from the drawing alone.
            for (auto* image : { &drawn, &reference })
            {
                juce::Graphics g (*image);
                g.addTransform (juce::AffineTransform::scale (scale));

                if (image == &drawn)
                    drawScreenBackdrop (g, area);
                else
                    drawBackdropStrokingWholeEllipses (g, area);
            }

            EXPECT_TRUE (corvel::test::samePixelBytes (drawn, reference)) << area.toString() << " at " << scale;
        }
}
} // namespace
