/*
 * Paints the knob in whichever of three skins the theme names (instrument, studio or mirel), along
 * with its caption and value text. `paint` picks the face from the skin, and the face reads the
 * animated `value`, `hover` and `press` amounts together with the dial, caption and value
 * rectangles kept on the Knob. The dial faces turn a normalised value into an angle across a
 * 270-degree sweep, with zero at twelve o'clock and clockwise positive, which is the same
 * convention `makeArcPath` uses. When the value-entry box is open, no value text is drawn, so the
 * box stands in for it.
 */
#include "framework/ui/controls/Knob.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/TextDrawing.h"

#include <cmath>

namespace corvel
{
namespace
{
// Together with travelStart this maps 0 to -135 degrees, 0.5 to twelve o'clock and 1 to +135
// degrees.
constexpr float travel = 4.712389f;       // 270 degrees in radians
constexpr float travelStart = -2.3561945f; // -135 degrees: the value 0
constexpr float disabledOpacity = 0.4f;

// For example, a dial 58 wide gives a half-width of 29, and 29 / 1.45 = 20 for the radius; the
// margin left over holds the scale dots at 1.37r and the side drop.
constexpr float mirelRadiusDivisor = 1.45f; // dial half-width over this is the body's radius
constexpr float mirelFocusGrow = 7.0f;
constexpr float mirelFocusThickness = 1.2f;
constexpr float mirelFocusAlpha = 0.7f;
constexpr float compactFocusCorner = 3.5f;
constexpr float mirelCaptionSize = 11.5f;
constexpr float mirelValueSize = 13.0f;

// A linear map with no clamping: 0.25 gives 0.25 * 4.712 - 2.356 = -1.178, or -67.5 degrees.
float angleFor (float v) noexcept
{
    return v * travel + travelStart;
}

// Screen y grows downward, so the cosine is subtracted: angle 0 points straight up and pi/2 points
// right, which matches the arc angles.
juce::Point<float> along (juce::Point<float> c, float distance, float angle) noexcept
{
    return { c.x + distance * std::sin (angle), c.y - distance * std::cos (angle) };
}

// Takes a diameter, not a radius.
juce::Rectangle<float> circle (juce::Point<float> centre, float diameter) noexcept
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

// Curved joints with rounded caps, so pointer and arc ends come out round.
const juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** Splits a value text into the number and a trailing unit word: "-6.0 dB" gives "-6.0" and "dB"; a last word
    that holds a digit, or a text without an inner space, stays whole.
*/
std::pair<juce::String, juce::String> splitUnit (const juce::String& text)
{
    // A result of -1 (no space) or 0 (leading space) both fail the test below and leave the text
    // whole. For example, "1.5 kHz" gives "1.5" and "kHz", while "Ratio 4" stays whole because its
    // last word holds a digit.
    const auto space = text.lastIndexOfChar (' ');

    if (space > 0)
        if (const auto unit = text.substring (space + 1); ! unit.containsAnyOf ("0123456789"))
            return { text.substring (0, space), unit };

    return { text, {} };
}
} // namespace

juce::Path makeArcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path p;
    // Rotation 0 and a new sub-path; JUCE measures these angles clockwise from twelve o'clock, the
    // same as `along`.
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return p;
}

//==============================================================================
namespace mirel
{
namespace
{
juce::Colour rgb (juce::uint8 r, juce::uint8 g, juce::uint8 b, float alpha = 1.0f)
{
    return juce::Colour (r, g, b).withAlpha (alpha);
}

float roundHalfAway (float v) noexcept
{
    return std::round (v); // std::round rounds halves away from zero
}

void fillCircle (juce::Graphics& g, float x, float y, float diameter)
{
    g.fillEllipse (x, y, diameter, diameter);
}
} // namespace

// The value is clamped to 0..1 here, and the hover amount h only sets the rim's alpha. Steps run
// back to front: each later fill covers the earlier ones.
void drawKnobBody (juce::Graphics& g, juce::Point<float> c, float r, float v, bool showScale, float h)
{
    // 1. Centre and radius on whole device pixels, so the cached shadow and the edges stay put as the value moves.
    const auto s = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f);
    // With scale 2, c.x = 10.3 becomes 20.6, rounds to 21, and ends as 10.5. The 0.5 floor on the
    // scale keeps the division away from zero.
    c = { roundHalfAway (c.x * s) / s, roundHalfAway (c.y * s) / s };
    // The radius never falls below one device pixel.
    r = juce::jmax (roundHalfAway (r * s), 1.0f) / s;

    // 2. Pointer and across directions.
    const auto a = juce::degreesToRadians (juce::jlimit (0.0f, 1.0f, v) * 270.0f - 135.0f);
    // u runs along the pointer and n lies across it, a quarter turn clockwise: at a = 0, u is (0,
    // -1), pointing up, and n is (1, 0), pointing right.
    const juce::Point<float> u (std::sin (a), -std::cos (a));
    const juce::Point<float> n (std::cos (a), std::sin (a));
    const auto left = c.x - r, top = c.y - r, D = 2.0f * r;
    // At r = 30 this is 4.8; small knobs keep at least 3 pixels of side.
    const auto drop = juce::jmax (0.16f * r, 3.0f); // the height of the knob's side

    // 3. Scale dots around the side's middle.
    if (showScale)
    {
        // The dots centre on the side's middle rather than the cap's, so their ring is shifted
        // down by half the drop.
        const juce::Point<float> dotCentre (c.x, c.y + drop / 2.0f);
        const juce::Colour dotColour (0xffeeeef2);

        // Eleven dots 27 degrees apart run from -135 to +135; i = 5 lands at twelve o'clock, the
        // middle of travel, which makes it a major dot like the two ends.
        for (int i = 0; i <= 10; ++i)
        {
            const bool major = i == 0 || i == 5 || i == 10;
            const auto angle = juce::degreesToRadians (static_cast<float> (27 * i - 135));
            g.setColour (dotColour.withAlpha (major ? 0.85f : 0.38f));
            g.fillEllipse (circle (along (dotCentre, 1.37f * r, angle), major ? 3.6f : 2.2f));
        }
    }

    // 4. The soft drop shadow, the one blurred element, comes from the shared cache.
    {
        juce::Path shadowShape;
        // The ellipse is wider than tall and pushed right and down below the side, so the shadow
        // falls away from an upper-left light.
        shadowShape.addEllipse (juce::Rectangle<float> (2.1f * r, 1.9f * r)
                                    .withCentre ({ c.x + 0.22f * r, c.y + 0.42f * r + drop }));
        drawCachedShadow (g, shadowShape, juce::Colours::black.withAlpha (0.7f),
                          juce::jmax (juce::roundToInt (0.4f * r), 2), {}, "knob");
    }

    // 5. Contact shadows.
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    // Three stacked circles, each tighter and darker than the last, all moved down by the drop so
    // they sit under the side rather than the cap.
    fillCircle (g, left - 1.4f, top - 0.6f + drop, juce::jmax (D + 3.6f, 0.0f));
    g.setColour (juce::Colours::black.withAlpha (0.32f));
    fillCircle (g, left - 0.6f, top - 0.1f + drop, juce::jmax (D + 2.0f, 0.0f));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    fillCircle (g, left, top + 0.3f + drop, juce::jmax (D + 0.6f, 0.0f));

    // 6. Side, darkening toward the bottom.
    {
        // Both y values are 0, so this gradient runs only left to right.
        juce::ColourGradient side (juce::Colour (0xffd8d8dc), left, 0.0f, juce::Colour (0xff3e3e44), left + D, 0.0f,
                                   false);
        side.addColour (0.3, juce::Colour (0xffa4a4aa));
        side.addColour (0.75, juce::Colour (0xff5e5e64));
        g.setGradientFill (side);
        fillCircle (g, left, top + drop, D);
        // The lowered circle plus this rectangle from the centre line down by the drop form the
        // side's silhouette, which the cap later covers from the top.
        g.fillRect (juce::Rectangle<float> (left, c.y, D, drop));

        // A second, vertical pass darkens the side toward its bottom on top of the horizontal
        // shading.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, c.y, rgb (10, 10, 14, 0.45f),
                                                 0.0f, c.y + drop + r, false));
        fillCircle (g, left, top + drop, D);
    }

    // 7. Cap.
    {
        // A radial gradient centred up and to the left of the centre gives the cap its highlight.
        juce::ColourGradient cap (juce::Colour (0xfffbfbfc), c.x - 0.35f * r, c.y - 0.4f * r, juce::Colour (0xffc2c2c8),
                                  c.x + 0.7f * r, c.y + 0.7f * r, true);
        cap.addColour (0.6, juce::Colour (0xffe4e4e8));
        g.setGradientFill (cap);
        fillCircle (g, left, top, D);
    }

    // 8. Grip ridge, clipped to the cap.
    juce::Path band;
    // A strip 0.72r wide and 4r long along the pointer; it is longer than the cap so that clipping
    // leaves a full chord at any angle.
    band.startNewSubPath (c + n * (0.36f * r) + u * (2.0f * r));
    band.lineTo (c - n * (0.36f * r) + u * (2.0f * r));
    band.lineTo (c - n * (0.36f * r) - u * (2.0f * r));
    band.lineTo (c + n * (0.36f * r) - u * (2.0f * r));
    band.closeSubPath();

    const juce::Rectangle<float> square (left, top, D, D);

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path capCircle;
        capCircle.addEllipse (square);
        // Everything up to the end of this scope is confined to the cap, and ScopedSaveState
        // restores the clip afterwards.
        g.reduceClipRegion (capCircle);

        // For each side of the ridge, a shade fades out from its edge at 0.36r to 0.5r.
        for (const float e : { 1.0f, -1.0f })
        {
            g.setGradientFill (juce::ColourGradient (rgb (54, 54, 64, 0.28f), c + n * (0.36f * r * e),
                                                     rgb (44, 44, 54, 0.0f), c + n * (0.5f * r * e), false));
            g.fillRect (square);
        }

        g.setColour (rgb (36, 36, 44, 0.45f));
        // The ridge's offset shadow goes in before the clip narrows to the band; once the clip is
        // narrowed it could not show outside the ridge.
        g.fillPath (band, juce::AffineTransform::translation (1.2f, 2.0f));

        // From here on, fills land only where the cap and the ridge overlap.
        g.reduceClipRegion (band);

        juce::ColourGradient ridge (juce::Colours::white, c.x - 0.4f * r, c.y - 0.45f * r, juce::Colour (0xffc6c6cc),
                                    c.x + 0.8f * r, c.y + 0.8f * r, true);
        ridge.addColour (0.45, juce::Colour (0xfff1f1f4));
        g.setGradientFill (ridge);
        g.fillRect (square);

        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.0f), left, top,
                                    juce::Colours::white.withAlpha (0.0f), left + D, top + D, false);
        sheen.addColour (0.35, juce::Colour (0xffd9d9df).withAlpha (0.3f));
        sheen.addColour (0.55, juce::Colours::white.withAlpha (0.0f));
        sheen.addColour (0.8, juce::Colour (0xffd2d4da).withAlpha (0.26f));
        g.setGradientFill (sheen);
        g.fillRect (square);

        const juce::Point<float> hot (c.x - 0.3f * r, c.y - 0.4f * r);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.95f), hot,
                                                 juce::Colours::white.withAlpha (0.0f), hot + juce::Point<float> (0.55f * r, 0.0f),
                                                 true));
        g.fillRect (square);
    }

    // 9. Ridge edges.
    {
        // The half-length of a chord 0.36r from the centre is sqrt(1 - 0.1296) * r, about 0.933r,
        // so r = 20 gives an edge line about 18.66 long each way.
        const auto L = std::sqrt (juce::jmax (r * r - (0.36f * r) * (0.36f * r), 0.0f));
        g.setColour (juce::Colours::white.withAlpha (0.7f));

        for (const float e : { 1.0f, -1.0f })
        {
            const auto m = c + n * (0.36f * r * e);
            g.drawLine ({ m + u * L, m - u * L }, 1.0f);
        }
    }

    // 10. Rim: the only part that answers the hover.
    g.setColour (rgb (40, 40, 48, 0.45f + 0.15f * h));
    // A half-pixel inset with D - 1 keeps the 1-pixel stroke inside the cap. Full hover raises
    // alpha from 0.45 to 0.6.
    g.drawEllipse (left + 0.5f, top + 0.5f, juce::jmax (D - 1.0f, 0.0f), juce::jmax (D - 1.0f, 0.0f), 1.0f);

    // 11. Pointer with its shadow and highlight.
    {
        // The pointer runs from 0.14r out to 2.6 pixels short of the edge, and its width never
        // drops below 2.4.
        const auto w = juce::jmax (0.11f * r, 2.4f);
        juce::Path pointer;
        pointer.startNewSubPath (c + u * (0.14f * r));
        pointer.lineTo (c + u * (r - 2.6f));

        g.setColour (rgb (20, 20, 26, 0.25f));
        g.strokePath (pointer, roundStroke (w + 1.4f));
        g.setColour (juce::Colour (0xff0c0c0e));
        g.strokePath (pointer, roundStroke (w));

        // The highlight line runs parallel to the pointer on its -n side, half a width plus 0.9
        // away.
        const auto cp = c - n * (w / 2.0f + 0.9f);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawLine ({ cp + u * (0.16f * r), cp + u * (r - 3.6f) }, 0.7f);
    }
}
} // namespace mirel

//==============================================================================
void Knob::paint (juce::Graphics& g)
{
    // The skin is held as an int, so it is compared against the enum values cast to int.
    const auto skin = theme().skin;
    const bool disabled = ! isEnabled();

    {
        // Only the dial and the focus marks are inside this layer; the text below draws after it
        // and dims itself through its own isEnabled checks.
        if (disabled)
            g.beginTransparencyLayer (disabledOpacity);

        const DisabledLayer layer (g, disabled);
        // The dial follows the animated value, not the parameter directly, so it eases toward each
        // new value.
        const auto angle = angleFor (value.current);

        if (skin == static_cast<int> (Skin::instrument))
            drawInstrumentFace (g, angle);
        else if (skin == static_cast<int> (Skin::studio))
            drawStudioFace (g, angle);
        else if (! compact)
        {
            const auto r = dialBounds.getWidth() * 0.5f / mirelRadiusDivisor;
            // The body centre sits one pixel above the dial's centre.
            const juce::Point<float> centre (dialBounds.getCentreX(), dialBounds.getCentreY() - 1.0f);
            mirel::drawKnobBody (g, centre, r, value.current, true, hover.current);

            // Drawn from the unsnapped radius: the ring need not sit on the pixel grid.
            if (hasKeyboardFocus (false))
            {
                // The ring's diameter is 7 larger than the body's, so it clears the rim.
                g.setColour (mirel::colours::pearl.withAlpha (mirelFocusAlpha));
                g.drawEllipse (circle (centre, 2.0f * r + mirelFocusGrow), mirelFocusThickness);
            }
        }
        else if (hasKeyboardFocus (false))
        {
            // In compact mode the whole component is the value box, so focus outlines its bounds.
            // The 0.5 inset and the non-negative size guard handle bounds under one pixel.
            const auto b = getLocalBounds().toFloat().reduced (0.5f);
            g.setColour (mirel::colours::pearl.withAlpha (mirelFocusAlpha));
            g.drawRoundedRectangle (b.withSize (juce::jmax (b.getWidth(), 0.0f), juce::jmax (b.getHeight(), 0.0f)),
                                    compactFocusCorner, mirelFocusThickness);
        }
    }

    if (skin == static_cast<int> (Skin::instrument))
    {
        // Only size variants 0, 1 and 2 get text; any other number draws the dial with no caption
        // or value.
        if (sizeVariant == 0)
            drawValueText (g, 14.0f, 15.0f);
        else if (sizeVariant == 1)
            drawValueText (g, 12.5f, 13.5f);
        else if (sizeVariant == 2)
            drawValueText (g, 12.0f, 12.5f);
    }
    else if (skin == static_cast<int> (Skin::studio))
    {
        drawValueText (g, 12.0f, 13.0f);
    }
    else
    {
        paintMirel (g);
    }
}

void Knob::paintMirel (juce::Graphics& g)
{
    const bool enabled = isEnabled();

    // The caption dims from 0.92 to 0.5 alpha when the knob is disabled, and it is skipped in
    // compact mode.
    if (! compact)
        mirel::drawTrackedCaption (g, name, static_cast<float> (captionBounds.getX() + captionBounds.getWidth() / 2),
                                   static_cast<float> (captionBounds.getBottom() - 4), mirelCaptionSize,
                                   enabled ? 0.92f : 0.5f, static_cast<float> (getWidth() - 10));

    // With showValue false, neither the well nor the text is drawn.
    if (! showValue)
        return;

    // The value well is always black, whatever finish the plates around it have.
    mirel::drawGlassWell (g, valueBounds.toFloat(), static_cast<int> (mirel::Finish::black));

    // While the entry box is open the well still frames it, but the box shows the text instead.
    if (textBox != nullptr)
        return;

    // Trimming makes sure a trailing space cannot become the split point and an empty unit.
    const auto [number, unit] = splitUnit (getValueText().trim());
    mirel::drawValueText (g, valueBounds.toFloat(), number, mirelValueSize, unit, enabled ? 1.0f : 0.5f,
                          juce::Justification::centred, mirel::colours::pearlBright);
}

//==============================================================================
void Knob::drawInstrumentFace (juce::Graphics& g, float angle)
{
    const auto& t = theme();
    const auto c = dialBounds.getCentre();
    const auto R = dialBounds.getWidth() / 2.0f;
    const auto hv = hover.current, pr = press.current, v = value.current;

    // 1. Fill colour.
    juce::Colour F;

    // An own accent uses its fill colour unless that is transparent, in which case it uses a
    // muted, darker version of its primary colour.
    if (useOwnAccent)
        F = accent.fill.isTransparent() ? accent.primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f)
                                        : accent.fill;
    else
        F = t.activeAccent();

    // 2. Ticks: the lit dots are the face's value display.
    {
        // The unlit dot colour brightens with whichever of hover and press is larger.
        const auto base = t.textDisabled.interpolatedWith (t.textDim, 0.18f + 0.22f * juce::jmax (hv, pr));
        const auto litColour = sizeVariant == 0 ? F.darker (0.2f) : t.text;
        // Bipolar knobs light the span between the middle and the value, so values below 0.5 light
        // leftward.
        const auto origin = style == Style::bipolar ? 0.5f : 0.0f;
        const auto lo = juce::jmin (v, origin), hi = juce::jmax (v, origin);

        for (int i = 0; i <= 10; ++i)
        {
            const auto tick = 0.1f * static_cast<float> (i);
            // d is how far a tick lies outside the lit span [lo, hi], and lit fades to zero over
            // 0.05. For bipolar v = 0.77, tick 0.7 is fully lit, tick 0.8 has d = 0.03 and gets
            // 0.4, and tick 0.9 stays dark.
            const auto d = tick < lo ? lo - tick : (tick > hi ? tick - hi : 0.0f);
            const auto lit = juce::jlimit (0.0f, 1.0f, 1.0f - d / 0.05f);
            const bool major = i == 0 || i == 5 || i == 10;
            const auto size = major ? juce::jmax (0.068f * R, 3.4f) : juce::jmax (0.05f * R, 2.6f);

            g.setColour (base.interpolatedWith (litColour, lit));
            // Each dot sits half its size plus half a pixel inside R, so it stays within the dial
            // bounds.
            g.fillEllipse (circle (along (c, R - size / 2.0f - 0.5f, angleFor (tick)), size));
        }
    }

    // 3. Cap colour and lift.
    const auto k = (sizeVariant == 2 ? 0.7f : 0.75f) * R;
    // k is 0.75R, or 0.7R for the small variant; this leaves a ring of space between the cap and
    // the tick dots.
    const auto D = 2.0f * k;
    const auto l = c.x - k, top = c.y - k;

    juce::Colour cap = sizeVariant == 0 ? F : (sizeVariant == 2 ? t.menu : t.text.brighter (0.03f));
    cap = sizeVariant == 1 ? cap.interpolatedWith (t.textDim, 0.08f * hv)
                           : cap.interpolatedWith (juce::Colours::white, 0.08f * hv);
    // Hover raises the cap and press sinks it. With k = 20 the base is 1.5, full hover gives 1.95,
    // and a full press with no hover gives 0.825.
    const auto lift = (1.0f + 0.3f * hv - 0.45f * pr) * juce::jmax (0.06f * k, 1.5f);
    const bool small = sizeVariant == 2;

    // 4. Shadows.
    g.setColour (juce::Colours::black.withAlpha (0.07f));
    // The wider, fainter shadow falls at 1.8 times the lift, further down than the tight one.
    g.fillEllipse (l - 1.5f, top - 1.5f + 1.8f * lift, juce::jmax (D + 3.0f, 0.0f), juce::jmax (D + 3.0f, 0.0f));
    g.setColour (juce::Colours::black.withAlpha (small ? 0.24f : 0.17f));
    g.fillEllipse (l, top + lift, D, D);

    // 5. Cap fill.
    {
        // Each size variant gets its own amount of white at the top of the cap's gradient.
        const auto topBlend = small ? 0.35f : (sizeVariant == 0 ? 0.12f : 0.07f);
        g.setGradientFill (juce::ColourGradient (cap.interpolatedWith (juce::Colours::white, topBlend), 0.0f, top,
                                                 cap.darker (small ? 0.05f : 0.08f), 0.0f, top + D, false));
        g.fillEllipse (l, top, D, D);
    }

    // 6. Upper rim light, 7. lower rim shade.
    {
        const auto lightAlpha = small ? 0.9f : (sizeVariant == 0 ? 0.35f : 0.16f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lightAlpha), 0.0f, top,
                                                 juce::Colours::white.withAlpha (0.0f), 0.0f, c.y, false));
        // The light fades out by the centre line, so only the upper rim shows it; the shade below
        // starts at the centre and darkens toward the bottom.
        g.drawEllipse (l + 0.75f, top + 0.75f, juce::jmax (D - 1.5f, 0.0f), juce::jmax (D - 1.5f, 0.0f), 1.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 0.0f, c.y,
                                                 juce::Colours::black.withAlpha (small ? 0.28f : 0.22f), 0.0f, top + D,
                                                 false));
        g.drawEllipse (l + 0.5f, top + 0.5f, juce::jmax (D - 1.0f, 0.0f), juce::jmax (D - 1.0f, 0.0f), 1.0f);
    }

    // 8. Inner ring.
    g.setColour (small ? juce::Colours::black.withAlpha (0.08f)
                       : juce::Colours::white.withAlpha (sizeVariant == 0 ? 0.16f : 0.08f));
    // The ring's diameter is 0.3k less than the cap's.
    g.drawEllipse (circle (c, juce::jmax (D - 0.3f * k, 0.0f)), 1.0f);

    // 9. Pointer.
    {
        const auto w = juce::jmax (0.095f * k, 2.5f);
        juce::Path pointer;
        pointer.startNewSubPath (along (c, 0.3f * k, angle));
        // Stopping 0.85 of the width short of the rim keeps the round cap of the stroke inside the
        // cap.
        pointer.lineTo (along (c, k - 0.85f * w, angle));
        g.setColour (sizeVariant == 1 ? t.menu : t.text);
        g.strokePath (pointer, roundStroke (w));
    }

    // 10. Keyboard focus.
    if (hasKeyboardFocus (false))
    {
        g.setColour (t.text);
        // The ring's diameter is 9 larger than the cap's.
        g.drawEllipse (circle (c, D + 9.0f), 2.0f);
    }
}

void Knob::drawStudioFace (juce::Graphics& g, float angle)
{
    const auto& t = theme();
    // An own accent replaces the theme accent for the arc, the dot and the focus ring.
    const auto& a = useOwnAccent ? accent : t.accent;
    const auto c = dialBounds.getCentre();
    const auto R = dialBounds.getWidth() / 2.0f;
    const auto hv = hover.current, pr = press.current;

    // 1. Shadow.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), c.x, c.y + 0.12f * R,
                                             juce::Colours::transparentBlack, c.x, c.y + 1.05f * R, true));
    // A radial shadow 2.2R across, dropped 0.1R below the centre.
    g.fillEllipse (circle ({ c.x, c.y + 0.1f * R }, 2.2f * R));

    // 2. Track.
    const auto T = 0.86f * R;
    const auto sw = juce::jmax (0.095f * R, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.06f + 0.03f * hv));
    // From travelStart to its negative covers the full 270 degrees, whatever the value.
    g.strokePath (makeArcPath (c, T, travelStart, -travelStart), roundStroke (sw));

    // 3. Value arc with its glow.
    const auto start = style == Style::bipolar ? 0.0f : travelStart;

    // At the arc's start the arc would have zero length, so nothing is drawn. For a bipolar knob
    // the start is twelve o'clock, which is value 0.5.
    if (std::abs (angle - start) > 0.001f)
    {
        // The angles are ordered, so a bipolar value below the middle draws from its angle up to
        // twelve o'clock.
        const auto arc = makeArcPath (c, T, juce::jmin (angle, start), juce::jmax (angle, start));
        g.setGradientFill (juce::ColourGradient (a.secondary, c.x - R, c.y + R, a.primary, c.x + R, c.y - R, false));
        const auto glow = 0.1f + 0.1f * hv + 0.15f * pr;

        // The widest pass, 3.7 sw at a third of the glow, comes first; the narrowest, 1.9 sw at
        // the full glow, comes last. The stack fades outward.
        for (int i = 3; i >= 1; --i)
        {
            g.setOpacity (glow / static_cast<float> (i));
            g.strokePath (arc, roundStroke ((1.0f + 0.9f * static_cast<float> (i)) * sw));
        }

        // Opacity is part of the graphics state and would otherwise leave the sharp arc as faint
        // as the last glow pass.
        g.setOpacity (1.0f);
        g.strokePath (arc, roundStroke (sw));
    }

    // 4. Cap with its sheen.
    const auto capRadius = 0.64f * R;
    const auto D = 2.0f * capRadius;
    const auto capBox = circle (c, D);
    // The cap shades from the hover-brightened button colour at its top to the window colour at
    // its bottom.
    g.setGradientFill (juce::ColourGradient (t.buttonOver.brighter (0.05f + 0.1f * hv), 0.0f, capBox.getY(), t.window,
                                             0.0f, capBox.getBottom(), false));
    g.fillEllipse (capBox);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, capBox.getY(),
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, c.y, false));
    g.drawEllipse (circle (c, juce::jmax (D - 1.0f, 0.0f)), 1.0f);

    // 5. Pointer.
    g.setColour (t.text.withAlpha (0.92f));
    g.drawLine ({ along (c, 0.38f * capRadius, angle), along (c, 0.82f * capRadius, angle) },
                juce::jmax (0.07f * R, 2.0f));

    // 6. Value dot at the end of the arc.
    const auto dot = along (c, T, angle);
    // The dot sits on the track at the value's angle, with a soft accent halo that grows with
    // press around a white core.
    g.setColour (a.primary.withAlpha (0.25f + 0.25f * pr));
    g.fillEllipse (circle (dot, 2.48f * sw));
    g.setColour (juce::Colours::white.withAlpha (0.95f));
    g.fillEllipse (circle (dot, 1.24f * sw));

    // 7. Keyboard focus.
    if (hasKeyboardFocus (false))
    {
        g.setColour (a.primary.withAlpha (0.8f));
        g.drawEllipse (circle (c, D + 8.0f), 1.5f);
    }
}

void Knob::drawValueText (juce::Graphics& g, float captionSize, float valueSize)
{
    const auto& t = theme();
    const bool enabled = isEnabled();

    // The caption is drawn even when showValue is false, and it brightens toward the text colour
    // with hover or press.
    g.setFont (geistFont (captionSize * 1.12f, 1, false));
    g.setColour (enabled ? t.textDim.interpolatedWith (t.text, 0.5f * juce::jmax (press.current, hover.current))
                         : t.textFaint);
    drawFittedText (g, toLabelCase (name), captionBounds, juce::Justification::centred, 1, 0.75f);

    // An open entry box takes the place of the value text.
    if (! showValue || textBox != nullptr)
        return;

    g.setFont (valueFont (valueSize, 2));
    g.setColour (enabled ? t.text : t.textFaint);
    drawFittedText (g, getValueText(), valueBounds, juce::Justification::centred, 1, 0.8f);
}
} // namespace corvel
