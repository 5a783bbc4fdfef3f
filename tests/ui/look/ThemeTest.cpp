/*
 * Pins each skin's colours and checks how applySkin fills the two global themes, theme() for
 * panels and screenTheme() for displays, together with their accents. The fields array and
 * fieldNames list the twenty Theme colour members in one order. Each Column table gives their
 * expected ARGB values in that same order, so expectColumn can compare a whole theme in one loop
 * and name the failing field. The test that switches skins returns to studio before it ends.
 */
#include "framework/ui/look/Theme.h"

#include <gtest/gtest.h>

#include <array>

using namespace corvel;

namespace
{
using ColourField = juce::Colour Theme::*;

// Field order of the theme; the palette tables below follow it.
constexpr std::array<ColourField, 20> fields {
    &Theme::baseFill,   &Theme::window,        &Theme::panel,     &Theme::widget,    &Theme::menu,
    &Theme::button,     &Theme::buttonOver,    &Theme::outline,   &Theme::outlineStrong, &Theme::gridMinor,
    &Theme::gridMajor,  &Theme::text,          &Theme::textDim,   &Theme::textFaint, &Theme::textDisabled,
    &Theme::red,        &Theme::amber,         &Theme::green,     &Theme::windowFill, &Theme::highlight,
};

// These are the names printed on failure; entry i must name the member at fields[i].
constexpr const char* fieldNames[] { "baseFill", "window",  "panel",     "widget",       "menu",
                                     "button",   "buttonOver", "outline", "outlineStrong", "gridMinor",
                                     "gridMajor", "text",   "textDim",   "textFaint",    "textDisabled",
                                     "red",      "amber",   "green",     "windowFill",   "highlight" };

using Column = std::array<juce::uint32, 20>;

// Expected values for the studio skin, shared by its panel and screen themes.
constexpr Column studio { 0xff07090d, 0xff0d1117, 0xff131821, 0xff11161e, 0xff1a212c, 0xff222a36, 0xff2b3442,
                          0x14ffffff, 0x26ffffff, 0x0dffffff, 0x1affffff, 0xffe9edf3, 0xff9aa4b3, 0xff808a9a,
                          0xff3c4452, 0xffff4d5e, 0xffffb547, 0xff3ddc97, 0xff07090d, 0xffffffff };

// The instrument skin's light panel colours; its screen theme follows lcdScreen instead.
constexpr Column instrumentPanel { 0xffc6c6bf, 0xffd4d4ce, 0xffe2e2dc, 0xffdcdcd6, 0xffecece7, 0xffecece7,
                                   0xfff6f6f2, 0x26141514, 0x55141514, 0x14141514, 0x33141514, 0xff141514,
                                   0xff4a4c49, 0xff585a55, 0xffa3a59f, 0xffd93b2b, 0xffe0a106, 0xff2f9e5b,
                                   0xffbfc1bd, 0xffdcdcd6 };

constexpr Column mirelColumn { 0xff050506, 0xff0a0a0c, 0xff101013, 0xff0d0d10, 0xff15151a, 0xff17171c, 0xff222229,
                         0x18edeaf2, 0x2cedeaf2, 0x10edeaf2, 0x22edeaf2, 0xffedeaf2, 0xffaaa7b5, 0xff8a8796,
                         0xff3a3942, 0xffff6b7a, 0xffffc46b, 0xff8db8ff, 0xff000000, 0xfff2effa };

// The instrument screen is built around one dark ink colour: the outline, grid, dimmer text and
// disabled fields are that ink at set alphas. The outline, for example, is the ink at 0.18 alpha.
Column lcdScreen()
{
    const auto ink = juce::Colour (0xff1c2218);
    const auto at = [ink] (float a) { return ink.withAlpha (a).getARGB(); };
    return { 0xffc4cbb3, 0xffbac1a9, 0xffb3bba2, 0xffb3bba2, 0xffbec5ad, 0xffbec5ad, 0xffc7cdb6,
             at (0.18f), at (0.38f),  at (0.09f),  at (0.20f),  ink.getARGB(), at (0.86f), at (0.78f),
             at (0.30f), 0xff7a2416, 0xff4f4210, ink.getARGB(), 0xff07090d, 0xffcfd5c0 };
}

// Compares field by field as ARGB, so a failure prints the field's name, the colour found and the
// expected value in hex.
void expectColumn (const Theme& t, const Column& expected, const char* what)
{
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ ((t.*fields[i]).getARGB(), expected[i])
            << what << " " << fieldNames[i] << ": got " << (t.*fields[i]).toString() << " want "
            << juce::String::toHexString ((juce::int64) expected[i]);
}

// Four distinct colours, so a test can tell whether a skin kept or replaced the accent it was
// given.
const Accent productAccent { juce::Colour (0xff112233), juce::Colour (0xff445566), juce::Colour (0xff778899),
                             juce::Colour (0xffaabbcc) };

void expectAccent (const Accent& a, const Accent& b, const char* what)
{
    EXPECT_EQ (a.primary, b.primary) << what;
    EXPECT_EQ (a.secondary, b.secondary) << what;
    EXPECT_EQ (a.fill, b.fill) << what;
    EXPECT_EQ (a.reserve, b.reserve) << what;
}
} // namespace

TEST (Theme, DefaultConstructedIsStudioWithDimmerTexts)
{
    // A default Theme matches the studio table except at indices 12 and 13, textDim and textFaint,
    // which are dimmer. Its skin number is 1, and it carries its own default accent.
    const Theme t;
    auto expected = studio;
    expected[12] = 0xff8e98a8;
    expected[13] = 0xff566070;
    expectColumn (t, expected, "default");
    EXPECT_TRUE (t.isDark);
    EXPECT_EQ (t.skin, 1);
    expectAccent (t.accent, { juce::Colour (0xffff9a3c), juce::Colour (0xffff3d6e), juce::Colour (0xffffbf1a),
                              juce::Colour (0xffe4b09a) },
                  "default accent");
}

TEST (Theme, SkinsFillBothThemesWithTheirColumns)
{
    auto accent = productAccent;

    // applySkin takes the accent by reference: studio and instrument keep the caller's colours,
    // while mirel overwrites them.
    applySkin (Skin::studio, accent);
    expectColumn (theme(), studio, "studio panel");
    expectColumn (screenTheme(), studio, "studio screen");
    expectAccent (theme().accent, productAccent, "studio keeps the product accent");
    expectAccent (screenTheme().accent, productAccent, "studio screen accent");
    EXPECT_TRUE (theme().isDark);
    EXPECT_EQ (theme().skin, 1);
    EXPECT_EQ (screenTheme().skin, 1);

    // Instrument splits the themes. The panel is light with skin 0, while the screen gets the LCD
    // column, skin 1 and a primary and secondary made from the LCD ink, keeping the caller's fill
    // and reserve.
    applySkin (Skin::instrument, accent);
    expectColumn (theme(), instrumentPanel, "instrument panel");
    expectColumn (screenTheme(), lcdScreen(), "instrument LCD");
    EXPECT_FALSE (theme().isDark);
    EXPECT_FALSE (screenTheme().isDark);
    EXPECT_EQ (theme().skin, 0);
    EXPECT_EQ (screenTheme().skin, 1) << "the LCD is drawn by the displays' studio variant";
    EXPECT_EQ (screenTheme().accent.primary.getARGB(), 0xff1c2218u);
    EXPECT_EQ (screenTheme().accent.secondary, juce::Colour (0xff1c2218).withAlpha (0.8f));
    EXPECT_EQ (screenTheme().accent.fill, productAccent.fill);
    EXPECT_EQ (screenTheme().accent.reserve, productAccent.reserve);
    expectAccent (theme().accent, productAccent, "instrument panel accent");

    // mirel gives both themes the same column and skin 2 and replaces the accent with its own. The
    // screen accent's primary and secondary still differ from the panel's.
    applySkin (Skin::mirel, accent);
    expectColumn (theme(), mirelColumn, "mirel panel");
    expectColumn (screenTheme(), mirelColumn, "mirel screen");
    EXPECT_TRUE (theme().isDark);
    EXPECT_EQ (theme().skin, 2);
    EXPECT_EQ (screenTheme().skin, 2);

    const Accent mirelAccent { juce::Colour (0xffd8ccff), juce::Colour (0xff9ec0ff), juce::Colour (0xffd8ccff),
                               juce::Colour (0xff1b1834) };
    expectAccent (accent, mirelAccent, "caller's accent is overwritten");
    expectAccent (theme().accent, mirelAccent, "mirel panel accent");
    EXPECT_EQ (screenTheme().accent.primary.getARGB(), 0xffedeaf2u);
    EXPECT_EQ (screenTheme().accent.secondary.getARGB(), 0xffc9c4dcu);

    // makeMirelTheme yields the same colours without going through applySkin.
    expectColumn (makeMirelTheme(), mirelColumn, "makeMirelTheme");

    auto restore = productAccent;
    // Returns to studio with the product accent, so later tests in the process do not start on
    // mirel.
    applySkin (Skin::studio, restore);
}

TEST (Theme, ActiveAccentAndMenuHighlightFollowTheSkin)
{
    Theme t;
    t.accent = productAccent;

    // For skins 1 and 2 the active accent is the primary, and the menu highlight is the primary at
    // 0.16 alpha.
    t.skin = 1;
    EXPECT_EQ (t.activeAccent(), productAccent.primary);
    EXPECT_EQ (t.menuHighlight(), productAccent.primary.withAlpha (0.16f));
    t.skin = 2;
    t.accent.fill = juce::Colours::transparentBlack;
    EXPECT_EQ (t.activeAccent(), productAccent.primary) << "fill is only read by the instrument skin";

    // With fill set to transparent black, skin 0 derives its accent from the primary: saturation
    // times 0.85 and brightness times 0.82. Once fill is set again, fill itself is used, and the
    // menu highlight becomes fill at 0.20 alpha overlaid with text at 0.04.
    t.skin = 0;
    EXPECT_EQ (t.activeAccent(), productAccent.primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f));
    t.accent.fill = productAccent.fill;
    EXPECT_EQ (t.activeAccent(), productAccent.fill);
    EXPECT_EQ (t.menuHighlight(), productAccent.fill.withAlpha (0.20f).overlaidWith (t.text.withAlpha (0.04f)));

    // The gradient runs from primary to secondary between the two points, with each colour's alpha
    // multiplied by 0.5.
    const auto gradient = t.accentGradient ({ 1.0f, 2.0f }, { 11.0f, 2.0f }, 0.5f);
    EXPECT_EQ (gradient.getColour (0), productAccent.primary.withMultipliedAlpha (0.5f));
    EXPECT_EQ (gradient.getColour (1), productAccent.secondary.withMultipliedAlpha (0.5f));
    EXPECT_EQ (gradient.point1, juce::Point<float> (1.0f, 2.0f));
    EXPECT_EQ (gradient.point2, juce::Point<float> (11.0f, 2.0f));
}

TEST (Theme, SharedConstantsAndOptionalSkins)
{
    EXPECT_EQ (mirel::colours::surfaceBlack.getARGB(), 0xff050506u);
    EXPECT_EQ (mirel::colours::pearl.getARGB(), 0xffeeeef1u);
    EXPECT_EQ (mirel::colours::pearlBright.getARGB(), 0xfff4f4f7u);
    EXPECT_EQ (mirel::colours::clipRed.getARGB(), 0xffff3b30u);
    EXPECT_EQ (mirel::ids::finish.toString(), "mirelFinish");
    // No forced skin or product skin is set in this test process, so both optionals are empty.
    EXPECT_FALSE (forcedSkin().has_value());
    EXPECT_FALSE (productSkin().has_value());
}
