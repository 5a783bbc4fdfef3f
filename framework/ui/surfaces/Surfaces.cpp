/*
 * Paints the mirel kit's surfaces and texts: the finish palettes and the menu that stores a finish
 * in a state tree, glass wells, engraved strokes, beads, dashed lines, focus outlines, the
 * streaked display backdrop, and fitted value and caption texts. Wells read their colours through
 * finishPalette, and the label and text fonts follow the skin through isSkin. The backdrop is two
 * layers, streaks and then a vignette, painted either straight onto a Graphics by
 * drawScreenBackdrop or into an image that screenBackdropImage keys by size and scale. Texts are
 * measured in whole pixels and placed with whole, so layout and drawing agree.
 */
#include "framework/ui/surfaces/Surfaces.h"

#include "framework/ui/surfaces/BakedImages.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/surfaces/LargeImageType.h"
#include "framework/ui/surfaces/RadialGradientFill.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace corvel::mirel
{
namespace
{
using Palette = std::array<juce::Colour, paletteSize>;

// Colour of the unit that follows a value in drawValueText.
constexpr juce::uint32 unitColour = 0xffc4c4cc;
// Colour of the caption itself; its shadow is black.
constexpr juce::uint32 captionColour = 0xfff2f2f5;
constexpr juce::uint32 streakColour = 0xffcdcdd4;
// Geist is drawn this much larger than the condensed font at the same nominal size, in every text
// that switches on the skin.
constexpr float geistTextScale = 1.12f;

// Glass well.
constexpr float wellRimAlpha = 0.5f;
constexpr float wellRimCorner = 3.5f;
constexpr float wellCorner = 2.5f;
// The even-odd frame's outer rectangle reaches this far past the well on every side; only its
// inner rounded edge casts a shadow into the clipped glass.
constexpr float wellShadowFrame = 8.0f;
constexpr float wellShadowCorner = 3.0f;
constexpr float wellShadowAlpha = 0.9f;
constexpr int wellShadowRadius = 6;
// Shifting the shadow 2 down makes the inner shadow deepest along the well's top edge.
constexpr juce::Point<int> wellShadowOffset { 0, 2 };
constexpr float wellGlossAlpha = 0.07f;
// The gloss fades from the well's top-left corner to a point this fraction of the width and height
// in.
constexpr float wellGlossReach = 0.4f;
constexpr float wellEdgeAlpha = 0.22f;
// The lit line runs along the bottom, inset 3 from each side, 1.2 below the well and 0.8 thick.
constexpr float wellEdgeInset = 3.0f;
constexpr float wellEdgeDrop = 1.2f;
constexpr float wellEdgeThickness = 0.8f;

// Engraving.
constexpr float outerHaloAlpha = 0.04f;
constexpr float outerHaloExtra = 2.4f;
constexpr float innerHaloAlpha = 0.08f;
constexpr float innerHaloExtra = 1.2f;

// Bead.
constexpr float diamondUnit = 6.5f;
// With diamondUnit these give half-diagonals at a bead size of 6.5: body 8, ring 6.5, core 3.2.
constexpr float diamondBody = 8.0f;
constexpr float diamondRing = 6.5f;
constexpr float diamondCore = 3.2f;
constexpr float diamondCoreBox = 7.0f;
// The round core's diameter as a fraction of the ring radius, i.e. a core radius of 0.58 r.
constexpr float roundCore = 1.16f;
constexpr float beadRingThickness = 1.5f;
constexpr float beadHoverGrowth = 1.2f;

// Backdrop streaks: concentric ellipses around a point far below and left of the display.
constexpr float streakStartRadius = 300.0f;
constexpr float streakEndRadius = 2200.0f;
// In radians, as AffineTransform::rotation takes it.
constexpr float streakRotation = -0.12f;
constexpr float vignetteAlpha = 0.7f;

// Value texts.
constexpr float unitSizeRatio = 0.72f;
constexpr int unitGap = 3;
constexpr float smallestValueScale = 0.78f;
constexpr float shrinkStep = 0.01f;
constexpr int maxShrinkSteps = 24; // from the proportional step down to the smallest size

// Captions.
constexpr float captionTracking = 0.08f;
constexpr float narrowCaptionTracking = 0.03f;
constexpr float smallestCaptionScale = 0.8f;
constexpr float captionShadowAlpha = 0.35f;
constexpr float captionShadowDrop = 0.8f;

/** The curves of a closed outline made of cubics alone (an ellipse) that can reach `zone`: those whose control
    points' bounds meet it, joined where they follow one another. Stroked, it paints exactly the pixels a stroke of
    the whole outline paints inside an area that `zone` passes on every side by more than the stroke's reach
    (its mitres reach three widths): JUCE's edge table sums the edges beside that area into one winding per row,
    and the kept curves' own edges are the same lines with the same joints. Any other shape comes back whole. */
juce::Path curvesReaching (const juce::Path& outline, juce::Rectangle<float> zone)
{
    // One cubic of the outline, its start being the previous curve's end.
    struct Curve
    {
        juce::Point<float> start, control1, control2, end;
    };

    // Only a single subpath of exactly four cubics that ends where it starts is split; JUCE's
    // addEllipse builds outlines of that form.
    std::array<Curve, 4> curves;
    size_t count = 0;
    bool started = false, closed = false;
    juce::Point<float> first, last;

    for (juce::Path::Iterator it (outline); it.next();)
    {
        using Element = juce::Path::Iterator::PathElementType;

        // Any element after the close means a further subpath, so the outline is returned
        // unchanged.
        if (closed)
            return outline;

        if (it.elementType == Element::startNewSubPath && ! started)
        {
            started = true;
            first = last = { it.x1, it.y1 };
        }
        else if (it.elementType == Element::cubicTo && started && count < curves.size())
        {
            // Past the fourth cubic the condition fails and the element falls to the final else,
            // returning the whole outline.
            curves[count++] = { last, { it.x1, it.y1 }, { it.x2, it.y2 }, { it.x3, it.y3 } };
            last = { it.x3, it.y3 };
        }
        else if (it.elementType == Element::closePath && count == curves.size() && last == first)
        {
            closed = true;
        }
        else
        {
            return outline;
        }
    }

    if (! closed)
        return outline;

    // A cubic lies inside its control points' hull, so a curve whose control-point box misses the
    // zone cannot touch it.
    std::array<bool, 4> reaches {};

    for (size_t i = 0; i < count; ++i)
    {
        const auto& c = curves[i];
        const juce::Point<float> points[] { c.start, c.control1, c.control2, c.end };
        reaches[i] = juce::Rectangle<float>::findAreaContainingPoints (points, 4).intersects (zone);
    }

    const auto dropped = std::find (reaches.begin(), reaches.end(), false);

    // Every curve reaches the zone, so nothing is saved by splitting.
    if (dropped == reaches.end())
        return outline;

    // From the first dropped curve round, so a run of kept curves across the outline's start stays one.
    juce::Path part;
    const auto firstDropped = static_cast<size_t> (dropped - reaches.begin());

    // Example: reaches {true, false, true, true} gives firstDropped 1, visits 2, 3, 0, 1, starts a
    // subpath at 2 (its predecessor 1 is dropped), continues through 3 and 0, and skips 1, giving
    // one run 2-3-0.
    for (size_t step = 1; step <= count; ++step)
    {
        const auto i = (firstDropped + step) % count;

        if (! reaches[i])
            continue;

        const auto& c = curves[i];

        // A new subpath begins only where the previous curve was dropped; the runs are left open,
        // not closed.
        if (! reaches[(i + count - 1) % count])
            part.startNewSubPath (c.start);

        part.cubicTo (c.control1, c.control2, c.end);
    }

    return part;
}

/** Rounds half away from zero, the rule every snapped text position uses. */
int whole (float value)
{
    return static_cast<int> (std::round (value));
}

/** The bold caption and label font: condensed in the mirel skin, Geist slightly larger elsewhere. */
juce::Font boldLabelFont (float size)
{
    return isSkin (Skin::mirel) ? condensedFont (size, 3, false) : geistFont (size * geistTextScale, 3, false);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    // Unrounded width; wholeWidth rounds it up.
    return juce::GlyphArrangement::getStringWidth (font, text);
}

int wholeWidth (const juce::Font& font, const juce::String& text)
{
    // Rounding up keeps a whole-pixel width from falling short of the text, e.g. 41.2 becomes 42.
    return static_cast<int> (std::ceil (textWidth (font, text)));
}

juce::Path diamond (juce::Point<float> c, float halfDiagonal)
{
    juce::Path p;
    // Corners top, right, bottom and left, each halfDiagonal from the centre.
    p.startNewSubPath (c.x, c.y - halfDiagonal);
    p.lineTo (c.x + halfDiagonal, c.y);
    p.lineTo (c.x, c.y + halfDiagonal);
    p.lineTo (c.x - halfDiagonal, c.y);
    p.closeSubPath();
    return p;
}

juce::Rectangle<float> circleBounds (juce::Point<float> c, float radius)
{
    // The square that bounds a circle of this radius.
    return { c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius };
}

const Palette blackPalette {
    juce::Colour (0xff18181b), juce::Colour (0xff0a0a0c), juce::Colour (0xff111114), juce::Colour (0xffe8eaf0),
    juce::Colour (0xffd6d8de), juce::Colour (0xffcbcbd0), juce::Colour (0xff4d4d52), juce::Colour (0xff1b1b1e),
    juce::Colour (0xff070709), juce::Colour (0xff8c8c92), juce::Colour (0xff36363c), juce::Colour (0xff0c0c0e),
    juce::Colour (0xff070709), juce::Colour (0xff141416),
};
} // namespace

const juce::Colour* finishPalette (int finish)
{
    // Both palettes are built once on the first call, so the returned pointer stays valid for the
    // rest of the program.
    static const Palette black {
        juce::Colour (0xff18181b), juce::Colour (0xff0a0a0c), juce::Colour (0xff111114), juce::Colour (0xffe8eaf0),
        juce::Colour (0xffd6d8de), juce::Colour (0xffcbcbd0), juce::Colour (0xff4d4d52), juce::Colour (0xff1b1b1e),
        juce::Colour (0xff070709), juce::Colour (0xff8c8c92), juce::Colour (0xff36363c), juce::Colour (0xff0c0c0e),
        juce::Colour (0xff070709), juce::Colour (0xff141416),
    };

    static const Palette purple {
        juce::Colour (0xff201940), juce::Colour (0xff120e26), juce::Colour (0xff191334), juce::Colour (0xffded2ff),
        juce::Colour (0xffaac3ff), juce::Colour (0xffc4b8f2), juce::Colour (0xff4b3f86), juce::Colour (0xff1a1533),
        juce::Colour (0xff07060d), juce::Colour (0xff8d84b3), juce::Colour (0xff3a3360), juce::Colour (0xff0d0b18),
        juce::Colour (0xff07060f), juce::Colour (0xff141127),
    };

    // Any int other than purple's 1 gets black, including values outside the enum.
    return finish == static_cast<int> (Finish::purple) ? purple.data() : black.data();
}

Finish getFinish (const juce::ValueTree& state)
{
    // A tree without the property reads as purple; a stored 7 would read as black in the next
    // line.
    const auto stored = static_cast<int> (state.getProperty (ids::finish, static_cast<int> (Finish::purple)));
    return stored == static_cast<int> (Finish::purple) ? Finish::purple : Finish::black;
}

void addFinishMenu (juce::PopupMenu& menu, juce::ValueTree state, std::function<void()> onChange)
{
    const auto current = getFinish (state);
    juce::PopupMenu colours;

    // The item action copies the tree handle and onChange, so it stays valid after this function
    // returns; the copied ValueTree refers to the same shared data as the caller's.
    const auto addChoice = [&] (const char* name, Finish finish)
    {
        colours.addItem (juce::PopupMenu::Item (name)
                             .setTicked (current == finish)
                             .setAction ([tree = state, onChange, finish]() mutable
                                         {
                                             // The lambda is mutable because setProperty is not
                                             // const on the copied tree.
                                             tree.setProperty (ids::finish, static_cast<int> (finish), nullptr);

                                             if (onChange)
                                                 onChange();
                                         }));
    };

    addChoice ("Purple", Finish::purple);
    addChoice ("Black", Finish::black);
    // The submenu is added enabled.
    menu.addSubMenu ("Colour", colours, true);
}

void drawGlassWell (juce::Graphics& g, juce::Rectangle<float> r, int finish)
{
    const auto* p = finishPalette (finish);
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    // The rim is one unit larger than the well on each side; the clamps keep a negative-sized well
    // from giving a negative rectangle.
    g.setColour (juce::Colours::black.withAlpha (wellRimAlpha));
    g.fillRoundedRectangle (x - 1.0f, y - 1.0f, juce::jmax (w + 2.0f, 0.0f), juce::jmax (h + 2.0f, 0.0f),
                            wellRimCorner);

    // Palette colours 12 and 13 run from the well's top to its bottom.
    g.setGradientFill (juce::ColourGradient (p[12], x, y, p[13], x, y + h, false));
    g.fillRoundedRectangle (r, wellCorner);

    {
        // The clip to the well's rounded shape holds only for the shadow and the gloss; it is
        // restored before the bottom edge line, which lies 1.2 below the well and would be clipped
        // away.
        const juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (r, wellCorner);
        g.reduceClipRegion (clip);

        // A frame around the well, filled even-odd, whose shadow falls inward onto the glass.
        juce::Path frame;
        frame.addRectangle (x - wellShadowFrame, y - wellShadowFrame, w + 2.0f * wellShadowFrame,
                            h + 2.0f * wellShadowFrame);
        frame.addRoundedRectangle (x - 1.0f, y - 1.0f, w + 2.0f, h + 2.0f, wellShadowCorner);
        // Even-odd makes the inner rounded rectangle a hole, so the frame's shadow falls into it,
        // and the clip keeps it inside the well.
        frame.setUsingNonZeroWinding (false);
        drawCachedShadow (g, frame, juce::Colours::black.withAlpha (wellShadowAlpha), wellShadowRadius,
                          wellShadowOffset, "glass");

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (wellGlossAlpha), x, y,
                                                 juce::Colours::white.withAlpha (0.0f), x + wellGlossReach * w,
                                                 y + wellGlossReach * h, false));
        g.fillRect (r);
    }

    g.setColour (p[3].withAlpha (wellEdgeAlpha));
    g.drawLine (x + wellEdgeInset, y + h + wellEdgeDrop, x + w - wellEdgeInset, y + h + wellEdgeDrop,
                wellEdgeThickness);
}

void strokeEngraved (juce::Graphics& g, const juce::Path& path, float thickness)
{
    const auto halo = juce::Colour::fromRGB (226, 228, 236);
    // Curved joins and rounded caps keep the halos smooth around corners and at open ends.
    const auto stroke = [&] (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    // Widest first, so each narrower, brighter stroke paints over the one before it.
    g.setColour (halo.withAlpha (outerHaloAlpha));
    g.strokePath (path, stroke (thickness + outerHaloExtra));
    g.setColour (halo.withAlpha (innerHaloAlpha));
    g.strokePath (path, stroke (thickness + innerHaloExtra));
    g.setColour (colours::pearlBright);
    g.strokePath (path, stroke (thickness));
}

void drawBead (juce::Graphics& g, juce::Point<float> centre, int shape, float size, bool hovered,
               const juce::String& label, float labelSize)
{
    // Hovering scales every part of the bead by 1.2.
    const auto k = hovered ? beadHoverGrowth : 1.0f;
    const auto withLabel = label.isNotEmpty();

    if (shape == 1)
    {
        // Example: size 13 gives s = 2, a body half-diagonal of 16 (19.2 hovered) and a ring of
        // 13.
        const auto s = size / diamondUnit;

        g.setColour (colours::surfaceBlack);
        g.fillPath (diamond (centre, diamondBody * s * k));
        g.setColour (colours::pearlBright);
        g.strokePath (diamond (centre, diamondRing * s * k), juce::PathStrokeType (beadRingThickness));

        if (! withLabel)
        {
            const auto box = juce::Rectangle<float> (diamondCoreBox * s, diamondCoreBox * s).withCentre (centre);
            g.setGradientFill (metalGradient (box, 1.0f));
            g.fillPath (diamond (centre, diamondCore * s * k));
        }
    }
    else
    {
        const auto r = size * k;

        g.setColour (colours::surfaceBlack);
        // The black disc is one unit wider than the ring's radius, so the ring sits on solid
        // black.
        g.fillEllipse (circleBounds (centre, r + 1.0f));
        g.setColour (colours::pearlBright);
        g.drawEllipse (circleBounds (centre, r), beadRingThickness);

        if (! withLabel)
        {
            // Example: size 5 unhovered gives r = 5 and a core radius of 2.9.
            const auto core = circleBounds (centre, 0.5f * roundCore * r);
            g.setGradientFill (metalGradient (core, 1.0f));
            g.fillEllipse (core);
        }
    }

    if (withLabel)
    {
        // Any non-positive labelSize, not just 0, falls back to twice the bead size.
        const auto ls = labelSize > 0.0f ? labelSize : size * 2.0f;
        g.setColour (colours::pearl);
        g.setFont (boldLabelFont (ls));
        // The label box is 2 by 1.5 label sizes, centred half a unit below the bead's centre.
        drawFittedLine (g, label,
                        juce::Rectangle<float> (2.0f * ls, 1.5f * ls).withCentre ({ centre.x, centre.y + 0.5f }),
                        juce::Justification::centred, true);
    }
}

void drawDashedLine (juce::Graphics& g, juce::Line<float> line, float alpha)
{
    // One unit on, five off; the last two arguments of drawDashedLine set a width of 1 and start
    // the pattern on the dash.
    static constexpr float dashes[] { 1.0f, 5.0f };
    g.setColour (colours::pearl.withMultipliedAlpha (alpha));
    g.drawDashedLine (line, dashes, 2, 1.0f, 0);
}

void drawFocusOutline (juce::Component& component, juce::Graphics& g, float corner)
{
    // Passing false means focus held by a child does not count.
    if (! component.hasKeyboardFocus (false))
        return;

    const auto b = component.getLocalBounds().toFloat();
    g.setColour (colours::pearlBright);
    // Inset by half a unit with the size reduced by one, clamped at zero for components narrower
    // than that.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f), juce::jmax (b.getHeight() - 1.0f, 0.0f),
                            corner, 1.5f);
}

namespace
{
/** The backdrop under its vignette: the surface and its faint streaks. */
void drawBackdropStreaks (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (colours::surfaceBlack);
    g.fillRect (r);

    const juce::Graphics::ScopedSaveState state (g);
    // The streaks are clipped to the area rounded to whole pixels, and the clip ends with the
    // function.
    g.reduceClipRegion (r.toNearestInt());

    // The ellipses' centre lies a quarter width left of the area and 1.9 heights below its top;
    // for a 400 by 200 area at the origin that is (-100, 380).
    const juce::Point<float> c (x - 0.25f * w, y + 1.9f * h);
    // The ellipse is built around the origin, rotated, then moved onto the centre.
    const auto placement = juce::AffineTransform::rotation (streakRotation).translated (c);
    const auto streak = juce::Colour (streakColour);
    auto radius = streakStartRadius;

    for (int e = 0; radius < streakEndRadius; ++e)
    {
        juce::Path ellipse;
        ellipse.addEllipse (-1.5f * radius, -radius, 3.0f * radius, 2.0f * radius);
        ellipse.applyTransform (placement);

        // Most of each ellipse passes far outside the display; only the curves that reach it are stroked.
        const auto thickness = static_cast<float> ((13 * e) % 7 + 3);
        // The zone is widened by three stroke widths plus 2, more than the reach curvesReaching
        // requires, so the cut-off curves change no painted pixel.
        const auto visiblePart = curvesReaching (ellipse, r.expanded (3.0f * thickness + 2.0f));

        if (! visiblePart.isEmpty())
        {
            // Alpha varies from ellipse to ellipse between 0.008 and 0.022.
            g.setColour (streak.withAlpha (std::abs (std::sin (1.7f * static_cast<float> (e))) * 0.014f + 0.008f));
            g.strokePath (visiblePart, juce::PathStrokeType (thickness));
        }

        // Steps run from 9 to 31: e = 0 adds 9, e = 1 adds 23, e = 2 adds 14.
        radius += static_cast<float> ((37 * e) % 23 + 9);
    }
}

juce::ColourGradient backdropVignette (juce::Rectangle<float> r)
{
    const auto x = r.getX(), y = r.getY();
    // Centred across the width and a little above the middle.
    const juce::Point<float> centre (x + 0.5f * r.getWidth(), y + 0.45f * r.getHeight());
    // A radial gradient, clear at the centre and reaching the vignette alpha at the top-left
    // corner; the bottom corners lie farther out and take the end colour.
    return juce::ColourGradient (colours::surfaceBlack.withAlpha (0.0f), centre,
                                 colours::surfaceBlack.withAlpha (vignetteAlpha), { x, y }, true);
}
} // namespace

void drawScreenBackdrop (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The streaks fill the whole area with the surface colour first, so nothing beneath shows
    // through.
    drawBackdropStreaks (g, r);

    // The vignette is clipped to the area so its rectangle fill stays inside it.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (r.toNearestInt());
    g.setGradientFill (backdropVignette (r));
    g.fillRect (r);
}

namespace
{
juce::Image renderScreenBackdrop (int width, int height, float scale)
{
    // Pixel size is units times scale, rounded and at least 1, e.g. 300 by 150 at 1.5 gives 450 by
    // 225; the final true clears the image.
    auto image = largeImage (juce::Image::RGB, std::max (1, juce::roundToInt (static_cast<float> (width) * scale)),
                             std::max (1, juce::roundToInt (static_cast<float> (height) * scale)), true);
    const juce::Rectangle<int> area (width, height);
    {
        // The Graphics lives only in this block, so its drawing is finished before the vignette is
        // filled straight into the pixels.
        juce::Graphics g (image);
        // Scaled so the streaks are drawn in units, exactly as drawScreenBackdrop draws them.
        g.addTransform (juce::AffineTransform::scale (scale));
        drawBackdropStreaks (g, area.toFloat());
    }

    // The vignette covers every pixel of a large image; the exact fill of it is several times quicker.
    fillRadialGradient (image, scale, area, backdropVignette (area.toFloat()));
    return image;
}
} // namespace

juce::Image screenBackdropImage (int width, int height, float scale)
{
    // Width, height and scale all enter the key, so each size and scale is baked or rendered on
    // its own.
    const auto key = "screen backdrop " + juce::String (width) + "x" + juce::String (height) + " scale "
                   + exactKeyText (scale);
    // The renderer captures its arguments by value.
    return bakedOrRendered (key, [=] { return renderScreenBackdrop (width, height, scale); });
}

ValueTextLayout layoutValueText (float boxWidth, const juce::String& value, float size, const juce::String& unit)
{
    // The unit font is 0.72 of the value size, and in Geist also 1.12 larger, like the other Geist
    // texts.
    ValueTextLayout layout { valueFont (size, 3),
                             isSkin (Skin::mirel) ? condensedFont (unitSizeRatio * size, 2, false)
                                       : geistFont (unitSizeRatio * geistTextScale * size, 2, false) };

    const auto measure = [&]
    {
        layout.valueWidth = wholeWidth (layout.valueFont, value);
        // The gap counts toward the unit's width only when there is a unit.
        layout.unitWidth = unit.isNotEmpty() ? wholeWidth (layout.unitFont, unit) + unitGap : 0;
        return layout.valueWidth + layout.unitWidth;
    };

    auto total = measure();

    // Empty texts and texts that already fit keep their fonts and tracking.
    if (total > 0 && static_cast<float> (total) > boxWidth)
    {
        // Removing the letter spacing is tried first, before any shrinking.
        layout.valueFont = layout.valueFont.withExtraKerningFactor (0.0f);
        layout.unitFont = layout.unitFont.withExtraKerningFactor (0.0f);
        total = measure();

        // Widths in whole pixels do not shrink in proportion with the font: after the proportional step the
        // text is made smaller a little at a time, until it fits or has reached its smallest size.
        const auto valueHeight = layout.valueFont.getHeight(), unitHeight = layout.unitFont.getHeight();
        auto shrink = 1.0f;

        for (int step = 0; step<maxShrinkSteps&& static_cast<float> (total)> boxWidth && shrink > smallestValueScale;
             ++step)
        {
            // Example: box 100, total 125 on step 0 gives shrink 0.8; if that measures 102, step 1
            // takes min(0.784, 0.79) = 0.784; the loop ends at 0.78 or after 24 steps, possibly
            // still wider than the box.
            const auto proportional = shrink * boxWidth / static_cast<float> (total);
            shrink = juce::jmax (step == 0 ? proportional : juce::jmin (proportional, shrink - shrinkStep),
                                 smallestValueScale);
            layout.valueFont = layout.valueFont.withHeight (valueHeight * shrink);
            layout.unitFont = layout.unitFont.withHeight (unitHeight * shrink);
            total = measure();
        }
    }

    return layout;
}

void drawValueText (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& value, float size,
                    const juce::String& unit, float alpha, juce::Justification justification, juce::Colour colour)
{
    const auto layout = layoutValueText (box.getWidth(), value, size, unit);
    const auto total = static_cast<float> (layout.valueWidth + layout.unitWidth);

    // Any justification without the left flag, right included, centres the text.
    const auto x = justification.testFlags (juce::Justification::left) ? box.getX() : box.getCentreX() - total * 0.5f;
    // Puts the middle of ascent and descent on the box centre; ascent 12, descent 4 and centre 20
    // give a baseline of 24.
    const auto baseline = box.getCentreY() + (layout.valueFont.getAscent() - layout.valueFont.getDescent()) * 0.5f;
    // Value and unit share this rounded baseline, so both sit on the same pixel row.
    const auto baselineY = whole (baseline);

    g.setFont (layout.valueFont);
    g.setColour (colour.withMultipliedAlpha (alpha));
    drawTextLine (g, value, whole (x), baselineY, juce::Justification::left);

    if (unit.isNotEmpty())
    {
        g.setFont (layout.unitFont);
        g.setColour (juce::Colour (unitColour).withMultipliedAlpha (alpha));
        // The unit starts after the value's whole-pixel width and the gap, matching the total used
        // for centring.
        drawTextLine (g, unit, whole (x + static_cast<float> (layout.valueWidth + unitGap)), baselineY,
                      juce::Justification::left);
    }
}

juce::Font fitTrackedCaption (const juce::String& upperCaseText, float size, float maxWidth, float& width)
{
    // Tracking is a fraction of the font height, here 0.08.
    auto font = boldLabelFont (size).withExtraKerningFactor (captionTracking);

    // The tracking after the last letter is not part of the caption's visible width.
    const auto measure = [&]
    {
        width = textWidth (font, upperCaseText) - font.getExtraKerningFactor() * font.getHeight();
    };

    measure();

    // A maxWidth of 0 or less skips all fitting.
    if (maxWidth > 0.0f && width > maxWidth)
    {
        font = font.withExtraKerningFactor (narrowCaptionTracking);
        measure();

        if (width > maxWidth)
        {
            // Example: maxWidth 80 and a narrowed width of 90 scale the height by 0.889; a width
            // of 120 would ask for 0.667 and get the 0.8 floor, leaving the caption wider than
            // maxWidth.
            font = font.withHeight (font.getHeight() * juce::jmax (maxWidth / width, smallestCaptionScale));
            measure();
        }
    }

    return font;
}

void drawTrackedCaption (juce::Graphics& g, const juce::String& text, float cx, float baseline, float size,
                         float alpha, float maxWidth)
{
    // Upper-cased before fitting, so the measured text is the one drawn.
    const auto upper = text.toUpperCase();
    auto width = 0.0f;
    g.setFont (fitTrackedCaption (upper, size, maxWidth, width));

    // Centred on the visible width, so the trailing tracking does not push the caption left.
    const auto x = whole (cx - width * 0.5f);

    // The shadow goes first, 0.8 lower and rounded on its own, so the caption covers it.
    g.setColour (juce::Colours::black.withAlpha (captionShadowAlpha * alpha));
    drawTextLine (g, upper, x, whole (baseline + captionShadowDrop), juce::Justification::left);
    g.setColour (juce::Colour (captionColour).withMultipliedAlpha (alpha));
    drawTextLine (g, upper, x, whole (baseline), juce::Justification::left);
}

void drawScreenText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> rect, float alpha,
                     float size, juce::Justification justification, int weight)
{
    // The caller's weight is passed to whichever font the skin picks.
    g.setFont (isSkin (Skin::mirel) ? condensedFont (size, weight, false) : geistFont (size * geistTextScale, weight, false));
    g.setColour (colours::pearl.withMultipliedAlpha (alpha));
    drawFittedLine (g, text, rect, justification, false);
}
} // namespace corvel::mirel
