/*
 * Keeps rendered drop-shadow images in one process-wide map, keyed by caller text, shape size,
 * quarter-pixel phase, colour, blur and offset. On a miss, drawCachedShadow renders the shadow
 * into an ARGB image padded by the radius plus 2 on each side, with extra room for the offset. The
 * path is moved so its bounds start at the pad plus their quarter phase. The image is then stored
 * and drawn back at the shape's floored position. Stored bytes are counted in the shared budget,
 * and the map is emptied wholesale once it grows past maxEntries.
 */
#include "framework/ui/surfaces/ShadowCache.h"

#include "framework/ui/surfaces/PathShadow.h"

#include <charconv>
#include <cmath>

namespace corvel::mirel
{
namespace
{
constexpr size_t initialBuckets = 8;
constexpr float phaseSteps = 4.0f; // sub-pixel phases are told apart in quarter pixels
constexpr int shadowPadding = 2;   // beyond the blur radius, so the blur's tail is never cut

/** A quarter-pixel phase in its shortest decimal form ("0", "0.25", "1"). */
juce::String shortestDecimal (float value)
{
    char text[32] {};
    // One byte is left for the zeroed terminator; the length comes from the end pointer that
    // to_chars returns.
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value);
    return juce::String (text, static_cast<size_t> (result.ptr - text));
}

float quarterPixelPhase (float position)
{
    // Example: 3.3 has fraction 0.3, which becomes round(1.2) / 4 = 0.25. 3.9 gives 1, a full
    // pixel on.
    return std::round ((position - std::floor (position)) * phaseSteps) / phaseSteps;
}

long quarterUnits (float length)
{
    // Example: a width of 10.1 becomes 40 quarter units.
    return std::lround (length * phaseSteps);
}

size_t imageBytes (const juce::Image& image)
{
    // Counts one byte per pixel for SingleChannel and four for every other format.
    return static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight())
           * static_cast<size_t> (image.getFormat() == juce::Image::SingleChannel ? 1 : 4);
}
} // namespace

ShadowCache& ShadowCache::getInstance()
{
    // Made on first use; the destructor resets the pointer so getInstanceWithoutCreating answers
    // null after shutdown deletion.
    if (instance == nullptr)
        instance = new ShadowCache();

    return *instance;
}

ShadowCache::ShadowCache() : shadows (initialBuckets) {}

ShadowCache::~ShadowCache()
{
    instance = nullptr;
}

const juce::Image* ShadowCache::find (const juce::String& key) const
{
    const auto found = shadows.find (key);
    return found != shadows.end() ? &found->second : nullptr;
}

const juce::Image& ShadowCache::add (const juce::String& key, juce::Image image)
{
    // The map can reach 257 entries; the next add then empties it before storing.
    if (shadows.size() > maxEntries)
        clear();

    const auto [it, added] = shadows.try_emplace (key);

    // Replacing an existing key takes its old bytes out first, so the budget matches what is held.
    if (! added)
        bytes.remove (imageBytes (it->second));

    it->second = std::move (image);
    bytes.add (imageBytes (it->second));
    return it->second;
}

void ShadowCache::clear()
{
    shadows.clear();
    bytes.clear();
}

juce::String shadowKey (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                        const juce::String& keyText)
{
    const auto b = path.getBounds();

    juce::String key;
    key << keyText << ":" << static_cast<juce::int64> (quarterUnits (b.getWidth())) << "x"
        << static_cast<juce::int64> (quarterUnits (b.getHeight())) << ":" << shortestDecimal (quarterPixelPhase (b.getX()))
        << "," << shortestDecimal (quarterPixelPhase (b.getY())) << ":"
        << juce::String (static_cast<juce::uint64> (colour.getARGB())) << ":" << radius << ":" << offset.x << ","
        << offset.y;
    return key;
}

void drawCachedShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                       juce::Point<int> offset, const juce::String& keyText)
{
    const auto b = path.getBounds();
    const auto pad = radius + shadowPadding;
    // A negative offset moves the shape right or down inside the image so the shadow is not cut.
    const auto leftShift = juce::jmax (-offset.x, 0);
    const auto topShift = juce::jmax (-offset.y, 0);

    auto& cache = ShadowCache::getInstance();
    const auto key = shadowKey (path, colour, radius, offset, keyText);
    const auto* image = cache.find (key);

    if (image == nullptr)
    {
        // Example: width 40.3 with radius 6 gives a pad of 8, so ceil(56.3) = 57, plus 3 for an x
        // offset of -3 and 2 more, gives 62.
        const auto width = static_cast<int> (std::ceil (b.getWidth() + 2.0f * static_cast<float> (pad)))
                           + std::abs (offset.x) + 2;
        const auto height = static_cast<int> (std::ceil (b.getHeight() + 2.0f * static_cast<float> (pad)))
                            + std::abs (offset.y) + 2;
        juce::Image shadow (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true);

        {
            // A copy, so the caller's path is left unmoved.
            auto shape = path;
            shape.applyTransform (juce::AffineTransform::translation (
                static_cast<float> (leftShift + pad) + quarterPixelPhase (b.getX()) - b.getX(),
                static_cast<float> (topShift + pad) + quarterPixelPhase (b.getY()) - b.getY()));

            // Scoped so this context is gone before the image is moved into the store.
            juce::Graphics sg (shadow);
            drawPathShadow (sg, shape, colour, radius, offset);
        }

        image = &cache.add (key, std::move (shadow));
    }

    // An image is drawn at the current colour's opacity; the shadow carries its own.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    // The image origin undoes the shift and pad, putting the shape within a quarter pixel of its
    // true position.
    g.drawImageAt (*image, static_cast<int> (std::floor (b.getX())) - leftShift - pad,
                   static_cast<int> (std::floor (b.getY())) - topShift - pad);
}
} // namespace corvel::mirel
