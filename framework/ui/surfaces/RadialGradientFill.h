#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel::mirel
{
/** Fills `area` of an RGB image with a radial gradient: the pixels of

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setGradientFill (gradient);
        g.fillRect (area);

    in a fraction of the time. Each pixel gets the colour JUCE's software renderer picks for it (the same lookup
    table and distance arithmetic, the same blend, the same coverage along the area's edges), but without its square
    root per pixel: the squared distances at which the table index steps are found once, and each row walks through
    them. Another image format or a linear gradient is drawn by JUCE itself.
*/
void fillRadialGradient (juce::Image& image, float scale, juce::Rectangle<float> area,
                         const juce::ColourGradient& gradient);

/** The same, with the fill clipped to `area` (g.reduceClipRegion (area) before the fill). Quick where the area lands
    on whole device pixels inside the image; elsewhere JUCE draws it.
*/
void fillRadialGradient (juce::Image& image, float scale, juce::Rectangle<int> area,
                         const juce::ColourGradient& gradient);
} // namespace corvel::mirel
