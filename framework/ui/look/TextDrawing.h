#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel
{
/** Draws an arrangement with every glyph's baseline origin moved onto the device pixel grid, so text stays crisp
    at fractional editor scales. The arrangement's glyphs are moved in place.
*/
void drawGlyphsSnapped (juce::Graphics& g, juce::GlyphArrangement& glyphs);

/** JUCE's fitted text (squeezing down to minHorizontalScale, at most maxLines lines), drawn snapped, in the
    context's current font and colour.
*/
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maxLines, float minHorizontalScale);

/** One line on a baseline; a right or centred justification places the line's end or middle at x. */
void drawTextLine (juce::Graphics& g, const juce::String& text, int x, int baselineY,
                   juce::Justification justification);

/** The font drawFittedLine uses for a text in a box of the given width: positive tracking is dropped first, then
    the height shrinks to at most 80 %. What still does not fit is cut when laid out.
*/
juce::Font fitLineFont (const juce::Font& font, const juce::String& text, float boxWidth);

/** The glyphs of drawFittedLine: one line in fitLineFont, cut to the box width, justified into the box. */
juce::GlyphArrangement layoutFittedLine (const juce::Font& font, const juce::String& text,
                                         juce::Rectangle<float> box, juce::Justification justification,
                                         bool ellipsis);

/** One line fitted into a box without squeezing the glyphs: see fitLineFont and layoutFittedLine. */
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                     juce::Justification justification, bool ellipsis);

/** Captions in lower case, keeping short acronyms ("LFO", "A/B") and unit words ("dB", "kHz") as written. */
juce::String toLabelCase (const juce::String& label);

/** Number texts with every hyphen-minus turned into a true minus sign (U+2212), which matches the digits' width. */
juce::String withMinusSign (const juce::String& text);
} // namespace corvel
