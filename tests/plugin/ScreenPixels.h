#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zephra::test
{
/** Pixels brighter than the screen's dark glass inside a box of a picture of the editor or the screen:
    the curve's stroke, the bead's ring and the screen's texts are. */
inline int brightPixelsIn (const juce::Image& image, juce::Rectangle<int> box)
{
    int count = 0;

    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;

    return count;
}
} // namespace zephra::test
