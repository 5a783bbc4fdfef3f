#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel::mirel
{
/** Fills `area` of an RGB image with a radial gradient: the pixels of

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        g.setGradientFill (gradient);
        g.fillRect (area.toFloat());

    in a fraction of the time. Where `area` lands on whole pixels of the image, each pixel gets the colour JUCE's
    software renderer picks for it (the same lookup table and distance arithmetic, the same blend), but without
    its square root per pixel: the squared distances at which the table index steps are found once, and each row
    walks through them. Any other case (another image format, a linear gradient, a device area that is not on
    whole pixels) is drawn by JUCE itself.
*/
void fillRadialGradient (juce::Image& image, float scale, juce::Rectangle<int> area,
                         const juce::ColourGradient& gradient);
} // namespace corvel::mirel
