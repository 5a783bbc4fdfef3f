#include "framework/ui/surfaces/PathShadow.h"

#include <vector>

namespace corvel::mirel
{
namespace
{
/** (a + b + c + 1) / 3 in 16-bit lanes, which the compiler turns into a multiplication by the reciprocal. */
inline juce::uint8 roundedThird (unsigned a, unsigned b, unsigned c = 0) noexcept
{
    return static_cast<juce::uint8> (static_cast<juce::uint16> (a + b + c + 1u) / 3u);
}

/** `passes` rounds of the three-tap average down every column of a strip: row by row, so each step handles a
    whole row of neighbouring bytes. `above` keeps the row above as it was before the current pass.
*/
void blurStripDown (juce::uint8* data, size_t width, int height, size_t lineStride, int passes,
                    juce::uint8* __restrict above)
{
    for (int pass = 0; pass < passes; ++pass)
    {
        {
            auto* __restrict row = data;
            const auto* __restrict below = data + lineStride;

            for (size_t x = 0; x < width; ++x)
            {
                above[x] = row[x];
                row[x] = roundedThird (row[x], below[x]);
            }
        }

        for (int y = 1; y < height - 1; ++y)
        {
            auto* __restrict row = data + static_cast<size_t> (y) * lineStride;
            const auto* __restrict below = row + lineStride;

            for (size_t x = 0; x < width; ++x)
            {
                const auto old = row[x];
                row[x] = roundedThird (above[x], old, below[x]);
                above[x] = old;
            }
        }

        auto* __restrict last = data + static_cast<size_t> (height - 1) * lineStride;

        for (size_t x = 0; x < width; ++x)
            last[x] = roundedThird (above[x], last[x]);
    }
}

/** The passes down every column, in strips narrow enough that a strip stays in the cache through all passes. */
void blurDown (juce::uint8* data, int width, int height, size_t lineStride, int passes)
{
    constexpr size_t strip = 128;
    juce::uint8 above[strip];
    const auto w = static_cast<size_t> (width);

    for (size_t x0 = 0; x0 < w; x0 += strip)
        blurStripDown (data + x0, juce::jmin (strip, w - x0), height, lineStride, passes, above);
}

void transpose (const juce::uint8* source, size_t sourceStride, int width, int height, juce::uint8* target,
                size_t targetStride)
{
    // In tiles, so both sides stay in the cache.
    constexpr int tile = 32;

    for (int y0 = 0; y0 < height; y0 += tile)
        for (int x0 = 0; x0 < width; x0 += tile)
            for (int y = y0; y < juce::jmin (y0 + tile, height); ++y)
                for (int x = x0; x < juce::jmin (x0 + tile, width); ++x)
                    target[static_cast<size_t> (x) * targetStride + static_cast<size_t> (y)] =
                        source[static_cast<size_t> (y) * sourceStride + static_cast<size_t> (x)];
}
} // namespace

void boxBlurSingleChannel (juce::Image& image, int radius)
{
    jassert (image.getFormat() == juce::Image::SingleChannel && image.getWidth() > 2 && image.getHeight() > 2);

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto passes = 2 * radius;
    const auto stride = static_cast<size_t> (data.lineStride);

    // Along the rows first: turned on its side, a row is a column and gets the same row-wide passes.
    const auto turnedStride = static_cast<size_t> (data.height);
    std::vector<juce::uint8> turned (static_cast<size_t> (data.width) * turnedStride);
    transpose (data.data, stride, data.width, data.height, turned.data(), turnedStride);
    blurDown (turned.data(), data.height, data.width, turnedStride, passes);
    transpose (turned.data(), turnedStride, data.height, data.width, data.data, stride);

    blurDown (data.data, data.width, data.height, stride, passes);
}

namespace
{
/** juce::DropShadow::drawForPath's mask, step for step: the path's area grown by the blur and cut to the clip, filled
    white and blurred. Empty when the area is too small to blur. */
juce::Image blurredMask (const juce::Path& path, int radius, juce::Point<int> offset, juce::Rectangle<int> clipBounds,
                         juce::Rectangle<int>& area)
{
    jassert (radius > 0);

    area = (path.getBounds().getSmallestIntegerContainer() + offset)
               .expanded (radius + 1)
               .getIntersection (clipBounds.expanded (radius + 1));

    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return {};

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);

    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (path, juce::AffineTransform::translation (static_cast<float> (offset.x - area.getX()),
                                                                         static_cast<float> (offset.y - area.getY())));
    }

    boxBlurSingleChannel (mask, radius);
    return mask;
}

// Rows of the target drawn at a time when a mask is drawn through a transform.
constexpr int bandRows = 8;
} // namespace

void drawPathShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset)
{
    juce::Rectangle<int> area;
    const auto mask = blurredMask (path, radius, offset, g.getClipBounds(), area);

    if (! mask.isValid())
        return;

    g.setColour (colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

void drawPathShadow (juce::Image& target, const juce::AffineTransform& transform, const juce::Path& path,
                     juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::Rectangle<int> area;
    juce::Image mask;

    {
        juce::Graphics g (target);
        g.addTransform (transform);
        mask = blurredMask (path, radius, offset, g.getClipBounds(), area);
    }

    if (! mask.isValid())
        return;

    // A mask drawn through a transform becomes a clip with an edge at nearly every pixel, and JUCE builds that clip
    // over every row of the target at once, regrowing it as rows fill. Drawn a few whole rows at a time, each row
    // is worked out exactly as before (rows never depend on one another, and each band spans the target's full
    // width as the whole image did), from a clip small enough to be reused.
    const auto placement = juce::AffineTransform::translation (static_cast<float> (area.getX()),
                                                               static_cast<float> (area.getY()))
                               .followedBy (transform);
    const auto reach = mask.getBounds().toFloat().transformedBy (placement).getSmallestIntegerContainer().expanded (1)
                           .getIntersection (target.getBounds());

    juce::Graphics g (target);
    g.setColour (colour);

    for (auto y = reach.getY(); y < reach.getBottom(); y += bandRows)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, y, target.getWidth(), juce::jmin (bandRows, reach.getBottom() - y));
        g.drawImageTransformed (mask, placement, true);
    }
}
} // namespace corvel::mirel
