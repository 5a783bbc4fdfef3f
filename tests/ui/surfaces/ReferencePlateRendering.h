#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel::mirel::reference
{
/** The straightforward grain and plate: what corvel::mirel::renderGrain and renderPlateImage must match pixel
    for pixel. */
void renderGrain (juce::Image& image, float width, float height, float pixelsPerUnit, int finish,
                  juce::uint32& seed);

juce::Image renderPlateImage (int width, int height, float scale, int finish, int variant,
                              juce::Point<float> lightSpot, float cut);
} // namespace corvel::mirel::reference
