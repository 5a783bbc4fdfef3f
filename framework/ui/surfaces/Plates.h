#pragma once

#include "framework/ui/surfaces/PlateImageCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel::mirel
{
/** One plate's pre-rendered image and the key it was rendered for. Held by value by the component that draws the
    plate; the image is replaced only when the size, the finish, the variant or the render scale changes.
*/
struct PlateCache
{
    juce::Image image;
    int width = 0;   // component units
    int height = 0;
    float scale = 0.0f; // image pixels per component unit
    int finish = 1;
    int variant = 0;
};

/** Plate images reach beyond the plate by this many units on every side, for their drop shadows. */
inline constexpr int plateShadowMargin = 32;

/** The store rule of the render scale, separate from the component lookup: the device scale limited to
    [lo, hi] is stored, except during a live resize that already has a stored scale; the stored scale, limited
    again, is the answer.
*/
float holdPlateScale (float deviceScale, bool liveResize, float& storedScale, float lo, float hi) noexcept;

/** The scale at which pre-rendered images are drawn for a component: the context's device scale limited to
    [lo, hi], held by the nearest enclosing editor for the length of a live resize so images are not rendered
    again on every step. Without an enclosing editor, the limited device scale.
*/
float plateRenderScale (juce::Graphics& g, juce::Component& component, float lo, float hi);

/** Draws an image rendered at `scale` pixels per unit at 1/scale, its top-left corner moved onto a whole device
    pixel of the surface drawn into (the window, or the picture being painted) so that blitting does not blur it.
*/
void drawImageSnapped (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                       juce::Point<float> topLeft, float scale);

/** The corner cut of a plate of this width, in design units: larger plates get larger chamfers. */
float plateCornerCut (int plateWidth) noexcept;

/** The scale drawPlate renders plates at for a component painted with this context (see plateRenderScale). */
float plateImageScale (juce::Graphics& g, juce::Component& component);

/** The key of the image drawPlate draws for a plate of this size at a render scale. */
PlateImageKey plateImageKey (juce::Rectangle<int> plate, float scale, int finish, int variant) noexcept;

/** Starts rendering, on a worker thread, the image drawPlate will want for this plate at this render scale, so that
    several plates of one frame render at once. Returns at once; harmless when the image is already stored.
*/
void preparePlate (juce::Rectangle<int> plate, float scale, int finish, int variant);

/** preparePlate, unless `cache` already holds the image drawPlate would want, so that calling it on every paint
    costs nothing once the plate is drawn.
*/
void preparePlateUnlessHeld (const PlateCache& cache, juce::Rectangle<int> plate, float scale, int finish, int variant);

/** Draws one plate from its cache, taking the image again from the process's PlateImageCache (which renders it
    when no editor has yet) only when the plate's size, finish or variant changed or the render scale moved by more
    than 0.01. The shadows reach plateShadowMargin units beyond the
    rectangle, so callers may skip the call when the grown rectangle misses the clip region.
*/
void drawPlate (PlateCache& cache, juce::Graphics& g, juce::Component& component, juce::Rectangle<int> plate,
                int finish, int variant);
} // namespace corvel::mirel
