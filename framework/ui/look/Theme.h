#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace corvel
{
/** The editor's global look. Stored and passed as an int (the settings file and the theme carry it). */
enum class Skin : int
{
    instrument = 0,
    studio = 1,
    mirel = 2
};

/** A product's accent colours. */
struct Accent
{
    juce::Colour primary { 0xffff9a3c };   // fills, highlights, focus outlines, the first glow
    juce::Colour secondary { 0xffff3d6e }; // end of accent gradients, the second glow
    juce::Colour fill { 0xffffbf1a };      // the instrument skin's solid accent fill
    juce::Colour reserve { 0xffe4b09a };   // carried with the accent; no drawing reads it
};

/** The colour set of one skin. A default-constructed theme is the studio look before any skin is applied. */
struct Theme
{
    juce::Colour baseFill { 0xff07090d };
    juce::Colour window { 0xff0d1117 };
    juce::Colour panel { 0xff131821 };
    juce::Colour widget { 0xff11161e };
    juce::Colour menu { 0xff1a212c };
    juce::Colour button { 0xff222a36 };
    juce::Colour buttonOver { 0xff2b3442 };
    juce::Colour outline { 0x14ffffff };
    juce::Colour outlineStrong { 0x26ffffff };
    juce::Colour gridMinor { 0x0dffffff };
    juce::Colour gridMajor { 0x1affffff };
    juce::Colour text { 0xffe9edf3 };
    juce::Colour textDim { 0xff8e98a8 };
    juce::Colour textFaint { 0xff566070 };
    juce::Colour textDisabled { 0xff3c4452 };
    juce::Colour red { 0xffff4d5e };
    juce::Colour amber { 0xffffb547 };
    juce::Colour green { 0xff3ddc97 };
    juce::Colour windowFill { 0xff07090d };
    juce::Colour highlight { 0xffffffff };

    bool isDark = true;
    Accent accent;
    int skin = static_cast<int> (Skin::studio);

    /** The accent for solid fills; the instrument skin uses its own fill colour, or a muted primary without one. */
    juce::Colour activeAccent() const;

    /** Linear gradient from the primary to the secondary accent, both scaled by alpha. */
    juce::ColourGradient accentGradient (juce::Point<float> from, juce::Point<float> to, float alpha) const;

    /** Fill of highlighted rows in menus and lists. */
    juce::Colour menuHighlight() const;
};

/** The panel theme that every control, menu, header and footer reads at paint time. */
Theme& theme();

/** Whether the panel theme is currently in the given skin; drawing code asks at paint time. */
bool isSkin (Skin skin);

/** The theme of the display screens (spectrum analyser and the screens that embed it). */
Theme& screenTheme();

/** Fills both themes for a skin. For the mirel skin the caller's accent is overwritten with the kit's fixed accent,
    so callers that need their own accent afterwards pass a copy.
*/
void applySkin (Skin skin, Accent& accent);

/** The mirel palette on a default-constructed theme. */
Theme makeMirelTheme();

/** A skin a product imposes before it creates its editor; it overrides the user's choice. Empty at load. */
std::optional<Skin>& forcedSkin();

/** A product's preferred skin, consulted after the forced skin and before the user's choice. Empty at load. */
std::optional<Skin>& productSkin();

namespace mirel
{
namespace colours
{
extern const juce::Colour surfaceBlack;
extern const juce::Colour pearl;
extern const juce::Colour pearlBright;
extern const juce::Colour clipRed;
} // namespace colours

namespace ids
{
/** State property that holds the chosen surface finish. */
extern const juce::Identifier finish;
} // namespace ids
} // namespace mirel
} // namespace corvel
