/*
 * Builds the colour set of each skin and keeps two program-wide themes, the panel theme and the
 * screen theme, as function-local statics that drawing code reads at paint time. applySkin
 * overwrites both from the skin's factory, copies the accent into both and records the skin on the
 * panel. It then retints the screen's accent and gives the screen one of the only two display
 * variants. Theme's helpers derive solid fills, gradients and menu highlights from the stored
 * accent and skin. The forced and product skin choices are empty optionals held the same way.
 */
#include "framework/ui/look/Theme.h"

namespace corvel
{
namespace
{
// The studio column differs from the default-constructed theme in its two dimmed text colours: the defaults are
// what a theme shows before any skin is applied, these are what the studio skin itself draws.
constexpr juce::uint32 studioTextDim = 0xff9aa4b3;
constexpr juce::uint32 studioTextFaint = 0xff808a9a;

// Ink of the instrument skin's LCD screen; the screen's lines and texts are this ink at various alphas.
constexpr juce::uint32 lcdInk = 0xff1c2218;

// activeAccent's fallback on the instrument skin: with no fill colour, the primary is used with
// its saturation times 0.85 and its brightness times 0.82.
constexpr float instrumentFillSaturation = 0.85f;
constexpr float instrumentFillBrightness = 0.82f;

Theme makeStudioTheme()
{
    Theme t;
    t.textDim = juce::Colour (studioTextDim);
    t.textFaint = juce::Colour (studioTextFaint);
    return t;
}

// Sets every colour and isDark; accent and skin stay at their defaults until applySkin fills them.
Theme makeInstrumentPanelTheme()
{
    Theme t;
    t.baseFill = juce::Colour (0xffc6c6bf);
    t.window = juce::Colour (0xffd4d4ce);
    t.panel = juce::Colour (0xffe2e2dc);
    t.widget = juce::Colour (0xffdcdcd6);
    t.menu = juce::Colour (0xffecece7);
    t.button = juce::Colour (0xffecece7);
    t.buttonOver = juce::Colour (0xfff6f6f2);
    t.outline = juce::Colour (0x26141514);
    t.outlineStrong = juce::Colour (0x55141514);
    t.gridMinor = juce::Colour (0x14141514);
    t.gridMajor = juce::Colour (0x33141514);
    t.text = juce::Colour (0xff141514);
    t.textDim = juce::Colour (0xff4a4c49);
    t.textFaint = juce::Colour (0xff585a55);
    t.textDisabled = juce::Colour (0xffa3a59f);
    t.red = juce::Colour (0xffd93b2b);
    t.amber = juce::Colour (0xffe0a106);
    t.green = juce::Colour (0xff2f9e5b);
    t.windowFill = juce::Colour (0xffbfc1bd);
    t.highlight = juce::Colour (0xffdcdcd6);
    t.isDark = false;
    return t;
}

Theme makeLcdScreenTheme()
{
    // The outlines, grids, text shades and green all derive from this one ink, so changing lcdInk
    // retints them together.
    const auto ink = juce::Colour (lcdInk);

    Theme t; // windowFill keeps the default: the LCD only ever sits inside the panel
    t.baseFill = juce::Colour (0xffc4cbb3);
    t.window = juce::Colour (0xffbac1a9);
    t.panel = juce::Colour (0xffb3bba2);
    t.widget = juce::Colour (0xffb3bba2);
    t.menu = juce::Colour (0xffbec5ad);
    t.button = juce::Colour (0xffbec5ad);
    t.buttonOver = juce::Colour (0xffc7cdb6);
    t.outline = ink.withAlpha (0.18f);
    t.outlineStrong = ink.withAlpha (0.38f);
    t.gridMinor = ink.withAlpha (0.09f);
    t.gridMajor = ink.withAlpha (0.20f);
    t.text = ink;
    t.textDim = ink.withAlpha (0.86f);
    t.textFaint = ink.withAlpha (0.78f);
    t.textDisabled = ink.withAlpha (0.30f);
    t.red = juce::Colour (0xff7a2416);
    t.amber = juce::Colour (0xff4f4210);
    t.green = ink;
    t.highlight = juce::Colour (0xffcfd5c0);
    t.isDark = false;
    return t;
}

// Given in member order: primary, secondary, fill, reserve. applySkin copies it into the caller's
// accent for the mirel skin.
const Accent mirelAccent { juce::Colour (0xffd8ccff), juce::Colour (0xff9ec0ff), juce::Colour (0xffd8ccff),
                           juce::Colour (0xff1b1834) };
} // namespace

// Only the instrument skin differs. A fill with zero alpha counts as no fill and falls back to the
// muted primary; the other skins always return the primary.
juce::Colour Theme::activeAccent() const
{
    if (skin != static_cast<int> (Skin::instrument))
        return accent.primary;

    if (accent.fill.getAlpha() != 0)
        return accent.fill;

    return accent.primary.withMultipliedSaturation (instrumentFillSaturation)
        .withMultipliedBrightness (instrumentFillBrightness);
}

juce::ColourGradient Theme::accentGradient (juce::Point<float> from, juce::Point<float> to, float alpha) const
{
    // Not radial. With alpha 0.5, both ends keep half of their own alpha.
    return juce::ColourGradient (accent.primary.withMultipliedAlpha (alpha), from,
                                 accent.secondary.withMultipliedAlpha (alpha), to, false);
}

juce::Colour Theme::menuHighlight() const
{
    if (skin != static_cast<int> (Skin::instrument))
        return accent.primary.withAlpha (0.16f);

    // 20 % of the solid accent with 4 % of the text colour laid over it, so the tint follows the
    // instrument skin's fill rather than the raw primary.
    return activeAccent().withAlpha (0.20f).overlaidWith (text.withAlpha (0.04f));
}

Theme& theme()
{
    // Created on first call and kept for the program's lifetime. applySkin assigns into this
    // object, so references taken earlier see the new colours.
    static Theme panelTheme;
    return panelTheme;
}

bool isSkin (Skin skin)
{
    return theme().skin == static_cast<int> (skin);
}

Theme& screenTheme()
{
    // A separate object from the panel theme, so the displays can use a palette that differs from
    // the panel.
    static Theme displayTheme;
    return displayTheme;
}

// Sets every colour and isDark but leaves accent and skin at their defaults; applySkin uses it for
// both themes.
Theme makeMirelTheme()
{
    Theme t;
    t.baseFill = juce::Colour (0xff050506);
    t.window = juce::Colour (0xff0a0a0c);
    t.panel = juce::Colour (0xff101013);
    t.widget = juce::Colour (0xff0d0d10);
    t.menu = juce::Colour (0xff15151a);
    t.button = juce::Colour (0xff17171c);
    t.buttonOver = juce::Colour (0xff222229);
    t.outline = juce::Colour (0x18edeaf2);
    t.outlineStrong = juce::Colour (0x2cedeaf2);
    t.gridMinor = juce::Colour (0x10edeaf2);
    t.gridMajor = juce::Colour (0x22edeaf2);
    t.text = juce::Colour (0xffedeaf2);
    t.textDim = juce::Colour (0xffaaa7b5);
    t.textFaint = juce::Colour (0xff8a8796);
    t.textDisabled = juce::Colour (0xff3a3942);
    t.red = juce::Colour (0xffff6b7a);
    t.amber = juce::Colour (0xffffc46b);
    t.green = juce::Colour (0xff8db8ff);
    t.windowFill = juce::Colour (0xff000000);
    t.highlight = juce::Colour (0xfff2effa);
    t.isDark = true;
    return t;
}

void applySkin (Skin skin, Accent& accent)
{
    auto& panel = theme();
    auto& screen = screenTheme();

    // Any value outside the named skins gets the studio colours.
    switch (skin)
    {
        case Skin::instrument:
            panel = makeInstrumentPanelTheme();
            screen = makeLcdScreenTheme();
            break;

        case Skin::mirel:
            panel = makeMirelTheme();
            screen = makeMirelTheme();
            accent = mirelAccent;
            break;

        case Skin::studio:
        default:
            panel = makeStudioTheme();
            screen = makeStudioTheme();
            break;
    }

    // Copied after the factories because each factory returns the default accent. For mirel, this
    // is already mirelAccent, so the caller's accent and both themes match.
    panel.accent = accent;
    screen.accent = accent;
    // Only the panel records the requested skin; the screen's skin is narrowed at the end.
    panel.skin = static_cast<int> (skin);

    // The displays draw ink-coloured traces on the LCD and pale ones on mirel glass, whatever the product's accent.
    if (skin == Skin::instrument)
    {
        // screen.text is already the LCD ink from makeLcdScreenTheme, so the traces share the ink
        // colour.
        screen.accent.primary = screen.text;
        screen.accent.secondary = screen.text.withAlpha (0.8f);
    }
    else if (skin == Skin::mirel)
    {
        screen.accent.primary = juce::Colour (0xffedeaf2);
        screen.accent.secondary = juce::Colour (0xffc9c4dc);
    }

    // The displays only know a studio and a mirel variant; the LCD palette is drawn by the studio variant.
    screen.skin = static_cast<int> (skin == Skin::mirel ? Skin::mirel : Skin::studio);
}

// Held like the themes: a single optional for the program's lifetime, written and read through
// this reference.
std::optional<Skin>& forcedSkin()
{
    static std::optional<Skin> skin;
    return skin;
}

// Same pattern as forcedSkin, kept as its own object so the two choices can be set independently.
std::optional<Skin>& productSkin()
{
    static std::optional<Skin> skin;
    return skin;
}

namespace mirel
{
namespace colours
{
// Fixed kit colours, independent of theme(), so applySkin never changes them.
const juce::Colour surfaceBlack { 0xff050506 };
const juce::Colour pearl { 0xffeeeef1 };
const juce::Colour pearlBright { 0xfff4f4f7 };
const juce::Colour clipRed { 0xffff3b30 };
} // namespace colours

namespace ids
{
const juce::Identifier finish { "mirelFinish" };
} // namespace ids
} // namespace mirel
} // namespace corvel
