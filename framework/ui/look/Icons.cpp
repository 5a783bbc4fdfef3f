/*
 * Defines the line icons and product glyphs as paths on a 24 by 24 grid, and the routine that
 * draws them. Glyphs are assembled from open polylines, arcs, curves and ellipses, appended as
 * separate sub-paths, so strokeIcon can scale any of them into a box and stroke it at a fixed
 * pixel weight. productGlyph and productCategory map a product's short name through static tables,
 * falling back to the maker's glyph or to the name itself. metalGradient, in the mirel namespace,
 * builds a gradient fill and draws no icon.
 */
#include "framework/ui/look/Icons.h"

#include <map>

namespace corvel
{
namespace
{
// The side of the square grid every path here is drawn on; strokeIcon maps this square onto a box.
constexpr float iconGrid = 24.0f;

// The first point starts a sub-path and each later one extends it, giving one open line; an empty
// list gives an empty path.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;

    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);

        first = false;
    }

    return p;
}

// addPath keeps the source's sub-paths separate, so each appended stroke gets its own round caps
// instead of joining the previous line.
void append (juce::Path& target, const juce::Path& source)
{
    target.addPath (source);
}

// A flat line that rises into a curve and falls to the lower right, plus a separate arrow along y
// 17.5 whose head is a chevron ending at the arrow's tip.
juce::Path filterGlyph()
{
    juce::Path p;
    p.startNewSubPath (2.5f, 9.0f);
    p.lineTo (10.0f, 9.0f);
    p.cubicTo (13.0f, 9.0f, 13.5f, 4.0f, 15.0f, 4.0f);
    p.cubicTo (16.5f, 4.0f, 17.0f, 12.5f, 21.5f, 19.5f);
    append (p, polyline ({ { 4.5f, 17.5f }, { 12.5f, 17.5f } }));
    append (p, threePointPath ({ 10.3f, 15.3f }, { 12.5f, 17.5f }, { 10.3f, 19.7f }));
    return p;
}

juce::Path compressorGlyph()
{
    // The bent line starts at the corner of the L-shaped axes and is steeper below (11, 11) than
    // above it.
    auto p = polyline ({ { 3.0f, 19.0f }, { 11.0f, 11.0f }, { 21.0f, 7.0f } });
    append (p, polyline ({ { 3.0f, 4.0f }, { 3.0f, 19.0f }, { 21.0f, 19.0f } }));
    return p;
}

juce::Path delayGlyph()
{
    // Four vertical bars share the baseline y 18 and shorten from left to right: 12, 9, 6 and 3
    // units tall.
    auto p = polyline ({ { 4.0f, 6.0f }, { 4.0f, 18.0f } });
    append (p, polyline ({ { 10.0f, 9.0f }, { 10.0f, 18.0f } }));
    append (p, polyline ({ { 16.0f, 12.0f }, { 16.0f, 18.0f } }));
    append (p, polyline ({ { 21.0f, 15.0f }, { 21.0f, 18.0f } }));
    return p;
}

juce::Path saturatorGlyph()
{
    juce::Path p;
    p.startNewSubPath (3.0f, 19.0f);
    p.cubicTo (9.0f, 19.0f, 9.0f, 5.0f, 15.0f, 5.0f);
    p.lineTo (21.0f, 5.0f);
    return p;
}

juce::Path reverbGlyph()
{
    juce::Path p;
    // JUCE measures arc angles clockwise from twelve o'clock, so 0.6 to 2.54 radians spans the
    // right-hand side; each arc starts its own sub-path, and the largest, radius 13, reaches x 19,
    // inside the grid.
    p.addCentredArc (6.0f, 12.0f, 3.0f, 3.0f, 0.0f, 0.6f, 2.54f, true);
    p.addCentredArc (6.0f, 12.0f, 8.0f, 8.0f, 0.0f, 0.6f, 2.54f, true);
    p.addCentredArc (6.0f, 12.0f, 13.0f, 13.0f, 0.0f, 0.6f, 2.54f, true);
    return p;
}

juce::Path equaliserGlyph()
{
    juce::Path p;
    p.startNewSubPath (2.5f, 14.0f);
    p.cubicTo (6.0f, 14.0f, 7.0f, 7.0f, 9.5f, 7.0f);
    p.cubicTo (12.0f, 7.0f, 12.5f, 17.0f, 15.5f, 17.0f);
    p.cubicTo (18.5f, 17.0f, 19.0f, 12.0f, 21.5f, 12.0f);
    return p;
}

juce::Path limiterGlyph()
{
    // A flat line at y 6 over a rise that levels off at y 6.5, so the two strokes stay half a unit
    // apart.
    auto p = polyline ({ { 3.0f, 6.0f }, { 21.0f, 6.0f } });
    append (p, polyline ({ { 3.0f, 19.0f }, { 7.0f, 12.0f }, { 10.0f, 6.5f }, { 14.0f, 6.5f }, { 17.0f, 12.0f },
                           { 21.0f, 19.0f } }));
    return p;
}

juce::Path meterGlyph()
{
    auto p = polyline ({ { 5.0f, 19.0f }, { 5.0f, 10.0f } });
    append (p, polyline ({ { 12.0f, 19.0f }, { 12.0f, 5.0f } }));
    append (p, polyline ({ { 19.0f, 19.0f }, { 19.0f, 13.0f } }));
    return p;
}

juce::Path chorusGlyph()
{
    juce::Path p;
    // Two identical waves 6 units apart, each an S-shaped sub-path through x 3, 12 and 21 with
    // control points 4 units above and then below its centre line.
    for (float y : { 9.0f, 15.0f })
    {
        p.startNewSubPath (3.0f, y);
        p.cubicTo (7.0f, y - 4.0f, 9.0f, y - 4.0f, 12.0f, y);
        p.cubicTo (15.0f, y + 4.0f, 17.0f, y + 4.0f, 21.0f, y);
    }
    return p;
}

juce::Path gateGlyph()
{
    return polyline ({ { 3.0f, 18.0f }, { 8.0f, 18.0f }, { 8.0f, 6.0f }, { 16.0f, 6.0f }, { 16.0f, 18.0f },
                       { 21.0f, 18.0f } });
}

juce::Path stereoGlyph()
{
    juce::Path p;
    // Two 10-unit circles that overlap between x 11 and 13.
    p.addEllipse (3.0f, 7.0f, 10.0f, 10.0f);
    p.addEllipse (11.0f, 7.0f, 10.0f, 10.0f);
    return p;
}

juce::Path pitchGlyph()
{
    auto p = polyline ({ { 12.0f, 20.0f }, { 12.0f, 4.0f } });
    // The arrowhead's tip is the shaft's top end at (12, 4).
    append (p, threePointPath ({ 7.0f, 9.0f }, { 12.0f, 4.0f }, { 17.0f, 9.0f }));
    return p;
}

juce::Path transientGlyph()
{
    juce::Path p;
    p.startNewSubPath (3.0f, 19.0f);
    p.lineTo (8.0f, 4.0f);
    p.cubicTo (10.0f, 12.0f, 14.0f, 17.0f, 21.0f, 19.0f);
    return p;
}

juce::Path widthGlyph()
{
    auto p = polyline ({ { 4.0f, 12.0f }, { 20.0f, 12.0f } });
    // Each head's middle point is one end of the shaft, so both chevrons point outwards.
    append (p, threePointPath ({ 8.0f, 8.0f }, { 4.0f, 12.0f }, { 8.0f, 16.0f }));
    append (p, threePointPath ({ 16.0f, 8.0f }, { 20.0f, 12.0f }, { 16.0f, 16.0f }));
    return p;
}

juce::Path tapeGlyph()
{
    juce::Path p;
    p.addEllipse (3.0f, 8.0f, 7.0f, 7.0f);
    p.addEllipse (14.0f, 8.0f, 7.0f, 7.0f);
    append (p, polyline ({ { 6.5f, 15.0f }, { 17.5f, 15.0f } }));
    return p;
}
} // namespace

void strokeIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> box, juce::Colour colour,
                 float thickness)
{
    // Grid-to-box scale from the shorter side: a 40 by 30 box gives s = 1.25, so the icon fills a
    // 30-unit square whose left edge the translation puts 15 px left of the box centre, leaving 5
    // px at each side.
    const auto s = juce::jmin (box.getWidth(), box.getHeight()) / iconGrid;
    const auto transform = juce::AffineTransform::scale (s).translated (box.getCentreX() - 0.5f * iconGrid * s,
                                                                        box.getCentreY() - 0.5f * iconGrid * s);

    // Transforming the path before stroking keeps the line weight in output pixels.
    auto placed = icon;
    placed.applyTransform (transform);

    g.setColour (colour);
    // Curved joins and rounded caps give open polylines soft corners and ends.
    g.strokePath (placed, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path previousIcon()
{
    return polyline ({ { 15.0f, 5.0f }, { 8.0f, 12.0f }, { 15.0f, 19.0f } });
}

juce::Path nextIcon()
{
    return polyline ({ { 9.0f, 5.0f }, { 16.0f, 12.0f }, { 9.0f, 19.0f } });
}

juce::Path saveIcon()
{
    auto p = polyline ({ { 12.0f, 4.0f }, { 12.0f, 15.0f } });
    append (p, polyline ({ { 7.5f, 10.5f }, { 12.0f, 15.0f }, { 16.5f, 10.5f } }));
    append (p, polyline ({ { 4.5f, 15.5f }, { 4.5f, 19.5f }, { 19.5f, 19.5f }, { 19.5f, 15.5f } }));
    return p;
}

juce::Path undoIcon()
{
    // The arrowhead comes first; the body then restarts at its tip (4, 10), runs right, bends down
    // around a rightward half loop and ends at (11, 20).
    auto p = polyline ({ { 9.0f, 5.0f }, { 4.0f, 10.0f }, { 9.0f, 15.0f } });
    p.startNewSubPath (4.0f, 10.0f);
    p.lineTo (14.0f, 10.0f);
    p.cubicTo (18.0f, 10.0f, 20.5f, 12.5f, 20.5f, 15.0f);
    p.cubicTo (20.5f, 17.5f, 18.0f, 20.0f, 14.0f, 20.0f);
    p.lineTo (11.0f, 20.0f);
    return p;
}

juce::Path copyIcon()
{
    auto p = polyline ({ { 4.0f, 12.0f }, { 19.0f, 12.0f } });
    append (p, polyline ({ { 14.0f, 7.0f }, { 19.0f, 12.0f }, { 14.0f, 17.0f } }));
    return p;
}

juce::Path settingsIcon()
{
    // Three slider tracks, each with a 4-unit knob circle centred on it at x 15, 8 and 13.
    auto p = polyline ({ { 4.0f, 7.0f }, { 20.0f, 7.0f } });
    append (p, polyline ({ { 4.0f, 12.0f }, { 20.0f, 12.0f } }));
    append (p, polyline ({ { 4.0f, 17.0f }, { 20.0f, 17.0f } }));
    p.addEllipse (13.0f, 5.0f, 4.0f, 4.0f);
    p.addEllipse (6.0f, 10.0f, 4.0f, 4.0f);
    p.addEllipse (11.0f, 15.0f, 4.0f, 4.0f);
    return p;
}

juce::Path powerIcon()
{
    juce::Path p;
    // An arc of radius 7.5 around (12, 13) that leaves an opening around the top, where the
    // vertical stroke from y 3.5 to 11.5 stands.
    p.addCentredArc (12.0f, 13.0f, 7.5f, 7.5f, 0.0f, 0.6981317f, 5.5850534f, true);
    append (p, polyline ({ { 12.0f, 3.5f }, { 12.0f, 11.5f } }));
    return p;
}

juce::Path makerGlyph()
{
    juce::Path p;
    // The closed outline starts at (6, 7), runs right along the top, steps down through the waist
    // to the foot, returns left along the bottom and up, then closes through two quadratic curves
    // that reach out to x 2 on the left.
    p.startNewSubPath (6.0f, 7.0f);
    for (auto pt : { juce::Point<float> { 20.5f, 7.0f }, { 20.5f, 10.0f }, { 16.0f, 11.5f }, { 15.0f, 15.0f },
                     { 18.0f, 17.0f }, { 18.0f, 19.0f }, { 6.5f, 19.0f }, { 6.5f, 17.0f }, { 9.5f, 15.0f },
                     { 8.5f, 11.5f } })
        p.lineTo (pt);
    p.quadraticTo (4.0f, 11.0f, 2.0f, 8.2f);
    p.quadraticTo (3.5f, 7.0f, 6.0f, 7.0f);
    p.closeSubPath();

    // A small cross of two 3.2-unit strokes centred on (20, 2.8), separate from the closed
    // outline.
    append (p, polyline ({ { 20.0f, 1.2f }, { 20.0f, 4.4f } }));
    append (p, polyline ({ { 18.4f, 2.8f }, { 21.6f, 2.8f } }));
    return p;
}

juce::Path threePointPath (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    return polyline ({ a, b, c });
}

juce::Path productGlyph (const juce::String& shortName)
{
    using GlyphMaker = juce::Path (*)();
    // Built once per process; the keys are lower case because the lookup lowercases the name, so
    // any capitalisation finds the same glyph, and unknown names fall through to the maker's
    // glyph.
    static const std::map<juce::String, GlyphMaker> glyphs {
        { "zephra", filterGlyph },      { "brava", compressorGlyph }, { "echolt", delayGlyph },
        { "fervo", saturatorGlyph },    { "halla", reverbGlyph },     { "isola", equaliserGlyph },
        { "kappa", limiterGlyph },      { "lumen", meterGlyph },      { "morra", chorusGlyph },
        { "norra", gateGlyph },         { "orbis", stereoGlyph },     { "pitcha", pitchGlyph },
        { "quell", transientGlyph },    { "spanna", widthGlyph },     { "tessa", tapeGlyph },
    };

    if (const auto it = glyphs.find (shortName.toLowerCase()); it != glyphs.end())
        return it->second();

    return makerGlyph();
}

juce::String productCategory (const juce::String& shortName)
{
    // Keys are capitalised and the lookup is exact, unlike productGlyph: a lower-case name misses
    // and is returned unchanged.
    static const std::map<juce::String, juce::String> categories {
        { "Zephra", "Filter" },     { "Brava", "Compressor" }, { "Echolt", "Delay" },
        { "Fervo", "Saturator" },   { "Halla", "Reverb" },     { "Isola", "Equalizer" },
        { "Kappa", "Limiter" },     { "Lumen", "Meter" },      { "Morra", "Chorus" },
        { "Norra", "Gate" },        { "Orbis", "Imager" },     { "Pitcha", "Pitch" },
        { "Quell", "Transient" },   { "Spanna", "Width" },     { "Tessa", "Tape" },
    };

    if (const auto it = categories.find (shortName); it != categories.end())
        return it->second;

    return shortName;
}

namespace mirel
{
juce::ColourGradient metalGradient (juce::Rectangle<float> r, float alpha)
{
    // Multiplies every stop's alpha, so 1 keeps the listed colours as they are and 0 makes the
    // whole gradient transparent.
    const auto shade = [alpha] (juce::uint32 argb) { return juce::Colour (argb).withMultipliedAlpha (alpha); };

    // A linear gradient from the top-left corner to the bottom-right, with the same colour at both
    // ends and five inner stops between 0.2 and 0.9.
    juce::ColourGradient gradient (shade (0xfff7f7f9), r.getX(), r.getY(), shade (0xfff7f7f9), r.getRight(),
                                   r.getBottom(), false);
    gradient.addColour (0.2, shade (0xffdcdde2));
    gradient.addColour (0.38, shade (0xfff4f4f6));
    gradient.addColour (0.56, shade (0xffd4d5da));
    gradient.addColour (0.74, shade (0xfff5f5f7));
    gradient.addColour (0.9, shade (0xffdedfe4));
    return gradient;
}
} // namespace mirel
} // namespace corvel
