#include "framework/ui/PictureCache.h"

#include "framework/ui/CorvelEditor.h"
#include "framework/ui/Plates.h"

#include <cmath>

namespace corvel::mirel
{
namespace
{
constexpr float scaleTolerance = 0.001f; // a picture is copied pixel for pixel only at its own scale
constexpr float largestScale = 8.0f;     // beyond this a picture costs more memory than it saves time
} // namespace

std::uint64_t PictureCache::makeKey (std::initializer_list<std::int64_t> values) noexcept
{
    // FNV-1a over the values' bytes.
    std::uint64_t hash = 0xcbf29ce484222325ull;

    for (const auto value : values)
        for (int byte = 0; byte < 8; ++byte)
            hash = (hash ^ ((static_cast<std::uint64_t> (value) >> (8 * byte)) & 0xffu)) * 0x100000001b3ull;

    return hash;
}

bool PictureCache::isCacheable (juce::Component& component, juce::Rectangle<int> area, float deviceScale)
{
    if (! (deviceScale > 0.0f) || deviceScale > largestScale || area.isEmpty())
        return false;

    const auto* editor = component.findParentComponentOfClass<CorvelEditor>();
    return editor == nullptr || ! editor->liveResize;
}

bool PictureCache::matches (juce::Rectangle<int> area, float deviceScale, std::uint64_t key) const noexcept
{
    return image.isValid() && area == pictureArea && std::abs (scale - deviceScale) <= scaleTolerance
           && pictureKey == key;
}

void PictureCache::makeImage (juce::Rectangle<int> area, float deviceScale, std::uint64_t key)
{
    pictureArea = area;
    scale = deviceScale;
    pictureKey = key;

    const auto pixels = [deviceScale] (int units)
    {
        return juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (units) * deviceScale)));
    };
    const auto pixelWidth = pixels (area.getWidth());
    const auto pixelHeight = pixels (area.getHeight());

    // A picture of the same pixel size reuses its image, cleared: painting leaves earlier pixels under whatever
    // is transparent, and at fractional scales the last column is only partly covered.
    if (image.isValid() && image.getWidth() == pixelWidth && image.getHeight() == pixelHeight)
        image.clear (image.getBounds());
    else
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pixelWidth, pixelHeight, true);
}

void PictureCache::blit (juce::Graphics& g, juce::Component& component) const
{
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (pictureArea);
    drawImageSnapped (g, component, image, pictureArea.getPosition().toFloat(), scale);
}
} // namespace corvel::mirel
