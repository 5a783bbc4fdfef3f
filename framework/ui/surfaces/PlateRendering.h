#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace corvel::mirel
{
/** The grain's random sequence: a 32-bit linear congruential state advanced once per draw. Every step of the
    plate draws from it in a fixed order, so one seed always gives one texture.
*/
float nextRandom (juce::uint32& state) noexcept;

/** The grain seed of a plate variant; neighbouring variants land far apart in the sequence. */
juce::uint32 plateSeed (int variant) noexcept;

/** A coarse grid of random values, smoothly interpolated into noise at pixel positions. */
struct NoiseGrid
{
    /** Draws one value per grid point, row by row, for an image of the given size in pixels. */
    NoiseGrid (juce::uint32& seed, int imageWidth, int imageHeight, float cellSize);

    /** The smoothstep-interpolated noise at a pixel, in [0, 1). */
    float sample (float x, float y) const noexcept;

    float cell;
    int cols;
    std::vector<float> values;
};

/** A closed path around a rectangle with its four corners cut off at 45 degrees. */
juce::Path chamferedRect (juce::Rectangle<float> r, float cut);

/** Writes every pixel of an RGB image with the finish's noisy base colour and draws the brushed strips, flow
    lines around four vortices, rings, dots, scratches and vignette over it. width and height are the grain area
    in design units; pixelsPerUnit maps them onto the image.
*/
void renderGrain (juce::Image& image, float width, float height, float pixelsPerUnit, int finish,
                  juce::uint32& seed);

/** One hex-socket screw head; the index turns its socket. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, int index, const juce::Colour* palette);

/** The metal plate of width x height component units at `scale` pixels per unit, with a 32-unit shadow margin on
    every side. A pure function of its arguments: the same call always answers the same pixels. The light spot is
    in component units, the corner cut in design units (1/0.8 of a component unit).
*/
juce::Image renderPlateImage (int width, int height, float scale, int finish, int variant,
                              juce::Point<float> lightSpot, float cut);

/** The same, for a render begun when the shadow layers were at `shadowLayerGeneration`: when they have been
    cleared since, the shadows it makes are not kept, so that work begun before a release does not fill the store
    again. The pixels are those of the call above.
*/
juce::Image renderPlateImage (int width, int height, float scale, int finish, int variant,
                              juce::Point<float> lightSpot, float cut, std::uint64_t shadowLayerGeneration);

/** Forgets the plates' shadows kept for the next plate of the same size in another finish or variant. */
void clearPlateShadowLayers();

/** How many times the plates' shadow layers have been cleared. */
std::uint64_t plateShadowLayerGeneration();
} // namespace corvel::mirel
