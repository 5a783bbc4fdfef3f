#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel
{
/** Strokes an icon drawn on a 24 x 24 grid into a box: scaled to the box's shorter side and centred. The
    thickness is in pixels of the result, so icons of every size share one line weight.
*/
void strokeIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> box, juce::Colour colour,
                 float thickness);

// Icons of the header's buttons and the Bypass chip, as open strokes on the 24 x 24 grid.
juce::Path previousIcon();
juce::Path nextIcon();
juce::Path saveIcon();
juce::Path undoIcon(); // redo is this mirrored
juce::Path copyIcon();
juce::Path settingsIcon();
juce::Path powerIcon();

/** The maker's anvil, also the glyph of products the family table does not know. */
juce::Path makerGlyph();

/** A path with the one open sub-path a-b-c. */
juce::Path threePointPath (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c);

/** The glyph of a product of the family, looked up without regard to case. */
juce::Path productGlyph (const juce::String& shortName);

/** The category word of a product ("Zephra" -> "Filter"); exact, case-sensitive, and the name itself when unknown. */
juce::String productCategory (const juce::String& shortName);

namespace mirel
{
/** The brushed-metal sheen of the brand word and the screen's bead. */
juce::ColourGradient metalGradient (juce::Rectangle<float> r, float alpha);
} // namespace mirel
} // namespace corvel
