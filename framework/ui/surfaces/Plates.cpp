/*
 * Turns a plate rectangle into a drawn, pre-rendered image. The render scale is the device scale
 * limited to [2, 4], held steady by the enclosing PlateScaleState while the user resizes.
 * plateImageKey adds the light spot and corner cut, both derived from the width, to make the key
 * for PlateImageCache. drawPlate compares a per-component PlateCache against the current size,
 * scale, finish and variant, fetches a new image only on a change, and blits it snapped to device
 * pixels, offset by the shadow margin. preparePlate lets a caller queue the renders of a frame
 * before painting them.
 */
#include "framework/ui/surfaces/Plates.h"

#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/surfaces/PlateScaleState.h"

#include <cmath>

namespace corvel::mirel
{
namespace
{
constexpr float lowestPlateScale = 2.0f;
constexpr float highestPlateScale = 4.0f;
// For example, a cached scale of 2.0 and a new scale of 2.005 keep the image.
constexpr float scaleTolerance = 0.01f;  // smaller scale changes keep the image: they are rounding, not zoom
constexpr int wideCutFrom = 120;
constexpr float wideCut = 18.0f;
constexpr float narrowCut = 12.0f;
constexpr float lightSpotAcross = 0.3f;  // of the plate's width
constexpr float lightSpotDown = 6.4f;

// Clamps to [lo, hi]; for example 1.0 gives 2 and 5.0 gives 4 with the plate limits.
float limited (float s, float lo, float hi) noexcept
{
    return s < lo ? lo : juce::jmin (s, hi);
}

bool needsRender (const PlateCache& cache, juce::Rectangle<int> plate, float scale, int finish, int variant)
{
    return ! cache.image.isValid() || plate.getWidth() != cache.width || plate.getHeight() != cache.height
           || std::abs (scale - cache.scale) > scaleTolerance || finish != cache.finish || variant != cache.variant;
}
} // namespace

float holdPlateScale (float deviceScale, bool liveResize, float& storedScale, float lo, float hi) noexcept
{
    const auto s = limited (deviceScale, lo, hi);

    // The negated test also stores when storedScale is NaN. Example: during a live resize with 3
    // stored, a device scale of 2 still answers 3.
    if (! liveResize || ! (storedScale > 0.0f))
        storedScale = s;

    // Limited again because the stored value may have been written by a caller with other bounds.
    return limited (storedScale, lo, hi);
}

float plateRenderScale (juce::Graphics& g, juce::Component& component, float lo, float hi)
{
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto* editor = component.findParentComponentOfClass<PlateScaleState>();

    if (editor == nullptr)
        return limited (deviceScale, lo, hi);

    return holdPlateScale (deviceScale, editor->liveResize, editor->plateScale, lo, hi);
}

void drawImageSnapped (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                       juce::Point<float> topLeft, float scale)
{
    if (! image.isValid() || ! (scale > 0.0f))
        return;

    // Device pixels of the surface drawn into: the window's, or those of the picture being painted.
    const auto deviceScale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    // Snapping uses this origin so a picture's pixels and the window's agree.
    const auto deviceOrigin = PictureCache::deviceOrigin (g, component);

    // Halves round up, not away from zero: a picture's grid is the window's moved by whole pixels, and a point
    // must land on the same pixel in both, on either side of a grid's origin.
    const auto snap = [deviceScale] (float units, float originPixels)
    {
        // Example: origin 3, 10.3 units at scale 2 gives floor(24.1) = 24 pixels, so 21 / 2 = 10.5
        // units. At an exact half such as -2.5, floor(-2.0) moves it up to -2.
        return (std::floor (originPixels + units * deviceScale + 0.5f) - originPixels) / deviceScale;
    };

    // An image is drawn at the current colour's opacity; a plate is always drawn whole.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    // Scaling by 1/scale maps the image's scale-pixels-per-unit back onto units before the snapped
    // shift.
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale (1.0f / scale)
                                .translated (snap (topLeft.x, deviceOrigin.x), snap (topLeft.y, deviceOrigin.y)),
                            false);
}

float plateCornerCut (int plateWidth) noexcept
{
    // Width 120 gets 18, width 119 gets 12.
    return plateWidth >= wideCutFrom ? wideCut : narrowCut;
}

float plateImageScale (juce::Graphics& g, juce::Component& component)
{
    return plateRenderScale (g, component, lowestPlateScale, highestPlateScale);
}

PlateImageKey plateImageKey (juce::Rectangle<int> plate, float scale, int finish, int variant) noexcept
{
    const auto width = plate.getWidth();
    // Width 200 puts the spot at (60, 6.4).
    const juce::Point<float> lightSpot (lightSpotAcross * static_cast<float> (width), lightSpotDown);
    return { width, plate.getHeight(), scale, finish, variant, lightSpot, plateCornerCut (width) };
}

void preparePlate (juce::Rectangle<int> plate, float scale, int finish, int variant)
{
    PlateImageCache::getInstance().prepare (plateImageKey (plate, scale, finish, variant));
}

void preparePlateUnlessHeld (const PlateCache& cache, juce::Rectangle<int> plate, float scale, int finish, int variant)
{
    if (needsRender (cache, plate, scale, finish, variant))
        preparePlate (plate, scale, finish, variant);
}

void drawPlate (PlateCache& cache, juce::Graphics& g, juce::Component& component, juce::Rectangle<int> plate,
                int finish, int variant)
{
    const auto scale = plateImageScale (g, component);

    if (needsRender (cache, plate, scale, finish, variant))
    {
        cache.width = plate.getWidth();
        cache.height = plate.getHeight();
        // The cache keeps its own scale, so the image is drawn at the scale it was rendered for
        // even when the current one differs by up to 0.01.
        cache.scale = scale;
        cache.finish = finish;
        cache.variant = variant;
        cache.image = PlateImageCache::getInstance().get (plateImageKey (plate, scale, finish, variant));
    }

    drawImageSnapped (g, component, cache.image,
                      plate.getTopLeft().toFloat() - juce::Point<float> (plateShadowMargin, plateShadowMargin),
                      cache.scale);
}
} // namespace corvel::mirel
