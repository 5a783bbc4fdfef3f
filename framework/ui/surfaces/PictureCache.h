#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <initializer_list>

namespace corvel::mirel
{
/** A still picture of a component (the part under its moving parts) painted once into an image at the window's
    own device scale and from then on copied pixel for pixel, in place of painting it again on every frame.

    The picture covers an area of the component, by default all of it. Its pixels are the window's pixels: the
    picture is painted with the area's sub-pixel offset in the window, so what it shows lands exactly where
    painting it straight would put it. It is painted anew when that area, its offset, the device scale or the
    owner's key changes: the key folds together whatever else the picture shows (a finish, a skin, a text, a
    version the owner moves). During a live resize, whose every step has another device scale, the picture is
    painted straight into the window instead, so no image is made per step.
*/
class PictureCache
{
public:
    /** An opaque picture (one that covers every pixel of its area) is kept without an alpha channel, which makes
        it cheaper to copy, wherever its area lies on whole device pixels.
    */
    explicit PictureCache (bool opaquePicture = false) noexcept : opaque (opaquePicture) {}

    /** A picture whose pixels follow from its key, area, device scale and the component's place in its window
        alone is shared under a name by every editor of the process: a second editor, or one opened again, copies
        the picture the first one painted. Only the message thread paints, so only it uses the shared pictures.
    */
    PictureCache (bool opaquePicture, const char* sharedName) noexcept : opaque (opaquePicture), sharedAs (sharedName)
    {}

    /** Draws the picture of `area` (component units), painting it first with `paintPicture` when the cached one is
        not for this key, area and device scale. `paintPicture` draws in the component's own coordinates.
    */
    template <typename PaintPicture>
    void draw (juce::Graphics& g, juce::Component& component, juce::Rectangle<int> area, std::uint64_t key,
               PaintPicture&& paintPicture)
    {
        const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (! isCacheable (component, area, deviceScale))
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area);
            paintPicture (g);
            return;
        }

        const auto offset = subPixelOffset (g, component, area, deviceScale);

        if (! matches (area, deviceScale, offset, key) && ! adoptShared (component, area, deviceScale, offset, key))
        {
            makeImage (area, deviceScale, offset, key);
            juce::Graphics picture (image);
            picture.addTransform (juce::AffineTransform::translation (static_cast<float> (-area.getX()),
                                                                      static_cast<float> (-area.getY()))
                                      .scaled (deviceScale)
                                      .translated (offset));
            picture.reduceClipRegion (area);
            const ScopedSurface surface (picture, component, area.getPosition(), deviceScale, offset);
            paintPicture (picture);
            ++renderCount;
            share (component);
        }

        blit (g);
    }

    /** The picture of the component's whole bounds. */
    template <typename PaintPicture>
    void draw (juce::Graphics& g, juce::Component& component, std::uint64_t key, PaintPicture&& paintPicture)
    {
        draw (g, component, component.getLocalBounds(), key, std::forward<PaintPicture> (paintPicture));
    }

    /** Where the origin of `component` lies in device pixels of the surface that `g` draws into: in the picture
        that `g` paints, when it paints one, else in the window. Pixel-snapped drawing keeps to this grid.
    */
    static juce::Point<float> deviceOrigin (const juce::Graphics& g, const juce::Component& component);

    /** Folds the numbers a picture depends on into one key. */
    static std::uint64_t makeKey (std::initializer_list<std::int64_t> values) noexcept;

    /** Forgets the pictures every editor shares (what the first editor of a process finds). */
    static void forgetSharedPictures();

    /** A picture of the shared ones that is no PictureCache's, found under its whole key (invalid if none is), and
        the one way to add it. A shared picture is never painted on again: whoever paints on one copies it first.
    */
    static juce::Image findSharedPicture (const juce::String& key);
    static void sharePicture (const juce::String& key, const juce::Image& picture);

    /** How often the picture was renewed, painted here or taken from the shared ones (for tests of what renews
        it). */
    int getRenderCount() const noexcept { return renderCount; }

    const juce::Image& getImage() const noexcept { return image; }

private:
    /** Marks `graphics` as painting a picture of `owner`'s area for as long as it lives. */
    class ScopedSurface
    {
    public:
        ScopedSurface (const juce::Graphics& graphics, const juce::Component& owner, juce::Point<int> areaOrigin,
                       float scale, juce::Point<float> offset);
        ~ScopedSurface();

        ScopedSurface (const ScopedSurface&) = delete;
        ScopedSurface& operator= (const ScopedSurface&) = delete;
    };

    static bool isCacheable (juce::Component& component, juce::Rectangle<int> area, float deviceScale);
    static juce::Point<float> subPixelOffset (const juce::Graphics& g, const juce::Component& component,
                                              juce::Rectangle<int> area, float deviceScale);
    bool matches (juce::Rectangle<int> area, float deviceScale, juce::Point<float> offset,
                  std::uint64_t key) const noexcept;
    void makeImage (juce::Rectangle<int> area, float deviceScale, juce::Point<float> offset, std::uint64_t key);
    void blit (juce::Graphics& g) const;
    juce::String sharedKey (juce::Component& component, juce::Rectangle<int> area, float deviceScale,
                            juce::Point<float> offset, std::uint64_t key) const;
    bool adoptShared (juce::Component& component, juce::Rectangle<int> area, float deviceScale,
                      juce::Point<float> offset, std::uint64_t key);
    void share (juce::Component& component) const;

    juce::Image image;
    juce::Rectangle<int> pictureArea; // component units
    juce::Point<float> pictureOffset; // device pixels from the image's corner to the area's, each in [0, 1)
    float scale = 0.0f;               // image pixels per component unit
    std::uint64_t pictureKey = 0;
    int renderCount = 0;
    bool opaque = false;
    const char* sharedAs = nullptr;
};
} // namespace corvel::mirel
