/*
 * Exercises the framework LookAndFeel against the global theme: the lifetime of the shared
 * instance, the colours it takes from each skin, and font redirection. It also checks popup item
 * and section header metrics and drawing, tooltip placement, and skin-dependent resizer and button
 * painting. Each test switches skin with useSkin, which changes process-wide theme state through
 * applySkin. The fixture's destructor therefore returns to the studio skin, so later tests never
 * inherit another skin. Drawing is checked by painting into transparent images and reading bounds
 * or pixels back.
 */
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/LookAndFeel.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;

namespace
{
// applySkin takes the accent by reference and may overwrite it, so a throwaway local is passed and
// only the skin's effect on the theme is kept.
void useSkin (Skin skin)
{
    Accent accent;
    applySkin (skin, accent);
}

class LookAndFeelTest : public test::GuiTest
{
protected:
    ~LookAndFeelTest() override { useSkin (Skin::studio); }

    // Paints a single 200x30 popup menu item with no icon and no text colour override, returning
    // the image for pixel checks.
    juce::Image paintItem (bool separator, bool active, bool highlighted, bool ticked, bool subMenu,
                           const juce::String& text, const juce::String& shortcut)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, separator, active, highlighted, ticked, subMenu, text, shortcut,
                              nullptr, nullptr);
        return image;
    }

    LookAndFeel lf;
};

// Gives the bounds of pixels above alpha 40 in the region's own coordinates, because the clipped
// image starts at the region's corner; an empty result means nothing was drawn there.
juce::Rectangle<int> drawnIn (const juce::Image& image, juce::Rectangle<int> region)
{
    return test::opaqueBounds (image.getClippedImage (region), 40);
}
} // namespace

TEST_F (LookAndFeelTest, SharedInstanceLivesWhileHeld)
{
    // A weak_ptr observes the shared instance without owning it, so expired() shows when the last
    // shared_ptr has let go.
    std::weak_ptr<LookAndFeel> watch;
    {
        auto first = LookAndFeel::getShared();
        auto second = LookAndFeel::getShared();
        EXPECT_EQ (first, second);
        watch = first;
        first.reset();
        EXPECT_FALSE (watch.expired()) << "the second owner keeps it";
    }
    // Once both owners leave scope the instance is destroyed, and a later getShared builds a new
    // one.
    EXPECT_TRUE (watch.expired()) << "released with the last owner";

    useSkin (Skin::mirel);
    // Created after switching to mirel, so the new instance must already carry the mirel theme
    // colours.
    const auto third = LookAndFeel::getShared();
    EXPECT_EQ (third->findColour (juce::PopupMenu::backgroundColourId), theme().menu)
        << "a fresh instance carries the current theme";
    EXPECT_EQ (third->findColour (juce::PopupMenu::highlightedBackgroundColourId), theme().menuHighlight());
    EXPECT_EQ (third->findColour (juce::CaretComponent::caretColourId), theme().accent.primary);
}

TEST_F (LookAndFeelTest, ThemeColoursPerSkin)
{
    // The skin is switched first and the colours re-applied explicitly, so the checks below see
    // what applyThemeColours copied from the instrument theme.
    useSkin (Skin::instrument);
    lf.applyThemeColours();
    const auto& t = theme();
    // On the light instrument skin the tooltip is inverted: its background is the theme's text
    // colour and its text is the menu colour.
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::backgroundColourId), t.text) << "dark tips on light panels";
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::textColourId), t.menu);
    EXPECT_EQ (lf.findColour (juce::CaretComponent::caretColourId), t.text);
    EXPECT_EQ (lf.findColour (juce::TextEditor::highlightColourId), t.activeAccent().withAlpha (0.35f));
    EXPECT_EQ (lf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedText),
               t.baseFill);

    useSkin (Skin::studio);
    lf.applyThemeColours();
    EXPECT_EQ (lf.findColour (juce::TooltipWindow::backgroundColourId), theme().menu);
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), theme().button);
    EXPECT_EQ (lf.findColour (juce::ScrollBar::thumbColourId), theme().outlineStrong);
}

TEST_F (LookAndFeelTest, DefaultSansSerifIsRedirected)
{
    // A font built without a typeface name reports JUCE's default sans-serif name; the assertion
    // confirms this before the redirection checks rely on it.
    const juce::Font bold (juce::FontOptions (13.0f, juce::Font::bold));
    const juce::Font plain (juce::FontOptions (13.0f));
    ASSERT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    useSkin (Skin::studio);
    // Under studio, the default name maps to a geist typeface chosen by weight, bold to index 2
    // and plain to 0. Under mirel, bold maps to condensed index 0.
    EXPECT_EQ (lf.getTypefaceForFont (bold), geistTypeface (2));
    EXPECT_EQ (lf.getTypefaceForFont (plain), geistTypeface (0));

    useSkin (Skin::mirel);
    EXPECT_EQ (lf.getTypefaceForFont (bold), condensedTypeface (0));

    // A font naming its family explicitly is not redirected, so the result differs from the
    // condensed typeface.
    const juce::Font named (juce::FontOptions ("DejaVu Sans", 13.0f, juce::Font::bold));
    const auto other = lf.getTypefaceForFont (named);
    EXPECT_NE (other, condensedTypeface (0)) << "other names are left to JUCE";
}

TEST_F (LookAndFeelTest, PopupItemSizesAndFonts)
{
    for (auto skin : { Skin::studio, Skin::mirel })
    {
        useSkin (skin);
        int w = 0, h = 0;
        // A separator asks for width 50 and height 9 in both skins, whatever standard height is
        // passed.
        lf.getIdealPopupMenuItemSize ("", true, 20, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, 9);

        for (const char* text : { "Load", "Interface size", "A much longer menu item text" })
        {
            // Items are 30 high despite the 20 passed in. Their width is the text width in a
            // 13-point weight-2 font, rounded up, plus 56; a text measuring 40.2 would give 41 +
            // 56 = 97.
            lf.getIdealPopupMenuItemSize (text, false, 20, w, h);
            EXPECT_EQ (h, 30) << text;
            EXPECT_EQ (w, (int) std::ceil (juce::GlyphArrangement::getStringWidth (textFont (13.0f, 2), text)) + 56)
                << text;
        }

        EXPECT_EQ (lf.getPopupMenuBorderSize(), 6);
        EXPECT_EQ (lf.getPopupMenuFont(), textFont (13.0f, 0));
        EXPECT_EQ (lf.getAlertWindowTitleFont(), textFont (16.0f, 2));
        EXPECT_EQ (lf.getAlertWindowMessageFont(), textFont (14.0f, 0));
        EXPECT_EQ (lf.getAlertWindowFont(), textFont (13.5f, 0));
    }
}

TEST_F (LookAndFeelTest, SectionHeadersLeaveNoBlankBandAboveTheirLine)
{
    const juce::String header ("Filter  v1.0.12");

    for (auto skin : { Skin::studio, Skin::mirel })
    {
        useSkin (skin);
        int w = 0, h = 0;
        // The header is drawn into exactly the size the ideal-size call reports, so the ink checks
        // are made against the space a menu would allocate.
        lf.getIdealPopupMenuSectionHeaderSizeWithOptions (header, 20, w, h, {});

        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (image);
            lf.drawPopupMenuSectionHeaderWithOptions (g, { 0, 0, w, h }, header, {});
        }

        const auto ink = test::opaqueBounds (image, 40);
        ASSERT_FALSE (ink.isEmpty()) << (int) skin;
        // Ink must start within 8 rows of the top and end within 6 of the bottom, leaving at least
        // 14 pixels clear on the right.
        EXPECT_LE (ink.getY(), 8) << (int) skin << ": rows left blank above the line";
        EXPECT_LE (h - ink.getBottom(), 6) << (int) skin;
        EXPECT_LE (ink.getRight(), w - 14) << (int) skin;
    }
}

TEST_F (LookAndFeelTest, TooltipBounds)
{
    useSkin (Skin::studio);
    const juce::String shortTip ("Cutoff");
    const auto font = textFont (12.5f, 0);
    // The expected tooltip size is the text width rounded up plus 24 by the font height rounded up
    // plus 14.
    const auto w = (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, shortTip)) + 24;
    const auto h = (int) std::ceil (font.getHeight()) + 14;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    struct Case { const char* what; juce::String tip; juce::Point<int> pos; juce::Rectangle<int> area; juce::Rectangle<int> expected; };
    const juce::String longTip = juce::String::repeatedString ("wide text ", 60);
    // By default a tip opens 24 right of and 6 below the pointer. A pointer in the lower-right
    // quarter opens it up and to the left, ending 12 left of and 6 above it; the exact middle
    // counts as upper left. Width is capped at 360, and the tip is then moved back inside the
    // area: 250 + 24 + 360 = 634 exceeds 600, so x becomes 240. An area narrower than 360 cuts the
    // width to the area's width at x 0.
    const Case cases[] {
        { "upper left", shortTip, { 100, 100 }, parent, { 124, 106, w, h } },
        { "lower right opens above left", shortTip, { 900, 700 }, parent, { 900 - w - 12, 700 - h - 6, w, h } },
        { "middle counts as upper left", shortTip, { 500, 400 }, parent, { 524, 406, w, h } },
        { "long text is capped", longTip, { 100, 100 }, parent, { 124, 106, 360, h } },
        { "moved back inside the area", longTip, { 250, 10 }, { 0, 0, 600, 400 }, { 240, 16, 360, h } },
        { "cut to a small area", longTip, { 10, 10 }, { 0, 0, 300, 200 }, { 0, 16, 300, h } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lf.getTooltipBounds (c.tip, c.pos, c.area), c.expected) << c.what;
}

TEST_F (LookAndFeelTest, PopupItemDrawing)
{
    useSkin (Skin::studio);
    const juce::Rectangle<int> highlightProbe (5, 2, 6, 4); // inside the highlight, left of the tick column

    EXPECT_TRUE (drawnIn (paintItem (false, true, true, false, false, "Item", {}), highlightProbe).isEmpty() == false);
    // With highlighted set but active clear, nothing is drawn in the probe, so the highlight
    // depends on the item being active.
    EXPECT_TRUE (drawnIn (paintItem (false, false, true, false, false, "Item", {}), highlightProbe).isEmpty())
        << "an inactive item gets no highlight";

    const auto inactive = paintItem (false, false, false, false, false, "Item", {});
    // Picks the most opaque pixel in the text span from x 26 to 60, which should be a fully
    // covered glyph pixel carrying the text colour.
    const auto textPixel = [] (const juce::Image& image)
    {
        juce::Colour strongest;
        for (int y = 0; y < 30; ++y)
            for (int x = 26; x < 60; ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        return strongest;
    };
    // Anti-aliased text is stored premultiplied, so its colour comes back within a step or two.
    const auto drawn = textPixel (inactive);
    // An inactive item's text is drawn in the theme's faint text colour.
    const auto faint = theme().textFaint;
    EXPECT_NEAR (drawn.getRed(), faint.getRed(), 2);
    EXPECT_NEAR (drawn.getGreen(), faint.getGreen(), 2);
    EXPECT_NEAR (drawn.getBlue(), faint.getBlue(), 2);

    // A submenu arrow replaces the shortcut: only the narrow chevron is drawn on the right.
    const juce::Rectangle<int> rightSide (120, 0, 80, 30);
    const auto withShortcut = drawnIn (paintItem (false, true, false, false, false, "Item", "Ctrl+Shift+S"), rightSide);
    const auto withSubmenu = drawnIn (paintItem (false, true, false, false, true, "Item", "Ctrl+Shift+S"), rightSide);
    EXPECT_GT (withShortcut.getWidth(), 20);
    // The shortcut text alone covers more than 20 pixels on the right, but with the submenu flag
    // only a chevron at most 9 wide remains.
    EXPECT_LE (withSubmenu.getWidth(), 9);

    // With separator set, the other flags change nothing: only a one-pixel line is drawn at row
    // 15, the middle of the 30-row item, inset 8 on each side (8 + 184 + 8 = 200).
    const auto separator = test::opaqueBounds (paintItem (true, true, true, true, true, "Item", "x"));
    EXPECT_EQ (separator, juce::Rectangle<int> (8, 15, 184, 1));
}

TEST_F (LookAndFeelTest, InstrumentSkinDrawsNoResizerAndPillButtons)
{
    juce::TextButton button ("OK");
    button.setBounds (0, 0, 80, 30);

    // The lambdas capture the fixture, so they paint with whichever skin is current when they are
    // called.
    const auto paintCorner = [this]
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        lf.drawCornerResizer (g, 20, 20, true, false);
        return image;
    };
    const auto paintButton = [this, &button]
    {
        juce::Image image (juce::Image::ARGB, 80, 30, true);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
        return image;
    };

    useSkin (Skin::studio);
    EXPECT_GT (test::countOpaquePixels (paintCorner()), 0);
    const auto flat = paintButton();
    // The centre pixel is theme().button even though red is passed in.
    EXPECT_EQ (flat.getPixelAt (40, 15), theme().button) << "the colour argument is ignored";

    useSkin (Skin::instrument);
    // The instrument skin draws no corner resizer at all.
    EXPECT_EQ (test::countOpaquePixels (paintCorner()), 0);
    const auto pill = paintButton();
    EXPECT_EQ (pill.getPixelAt (40, 12), theme().button);
    // The pill face at row 12 uses the button colour, while row 27 near the bottom shows a darker
    // lip.
    EXPECT_EQ (pill.getPixelAt (40, 27), theme().button.darker (0.32f)) << "the pill's lip below the face";
}
