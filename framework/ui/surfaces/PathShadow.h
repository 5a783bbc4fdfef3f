#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel::mirel
{
/** Blurs a single-channel image in place with exactly the pixels of juce::ImageEffects'
    applySingleChannelBoxBlurEffect (2 x radius passes of a rounded three-tap average along every row, then as many
    along every column), in a fraction of its time: each pass runs across a whole row at once instead of walking
    one column at a time. The image must be more than 2 pixels in both directions.
*/
void boxBlurSingleChannel (juce::Image& image, int radius);

/** Draws the same pixels as juce::DropShadow (colour, radius, offset).drawForPath (g, path), with the faster blur.
    The radius must be above 0.
*/
void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset);

/** The same pixels as drawPathShadow on a Graphics of `target` with `transform` added, for less memory and time
    where the transform scales: the mask is drawn a few rows at a time.
*/
void drawPathShadow (juce::Image& target, const juce::AffineTransform& transform, const juce::Path& path,
                     juce::Colour colour, int radius, juce::Point<int> offset);
} // namespace corvel::mirel
