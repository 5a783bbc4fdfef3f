#include "framework/ui/surfaces/RadialGradientFill.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace corvel::mirel
{
namespace
{
/** JUCE's per-pixel colour choice, for a gradient already prepared the way its renderer prepares it. */
struct RadialLookup
{
    const juce::PixelARGB* table = nullptr;
    int numEntries = 0;
    double maxDist = 0.0, invScale = 0.0;
    bool clampsIndex = false;

    int indexBelowRadius (double squaredDistance) const noexcept
    {
        const auto index = juce::roundToInt (std::sqrt (squaredDistance) * invScale);
        return clampsIndex ? juce::jmin (numEntries, index) : index;
    }
};

/** steps[k] is the smallest squared distance below the radius whose index is k or more (infinity where none is).
    The index never falls as the distance grows (a square root, a positive factor and a rounding), so a bisection
    over the bit patterns of the non-negative doubles finds each step exactly.
*/
std::vector<double> indexSteps (const RadialLookup& lookup)
{
    constexpr auto none = std::numeric_limits<double>::infinity();
    std::vector<double> steps (static_cast<size_t> (lookup.numEntries) + 2, none);
    steps[0] = 0.0;

    if (! (lookup.maxDist > 0.0))
        return steps;

    const auto below = std::bit_cast<std::uint64_t> (lookup.maxDist) - 1; // the largest distance below the radius

    for (int k = 1; k <= lookup.numEntries; ++k)
    {
        if (lookup.indexBelowRadius (std::bit_cast<double> (below)) < k)
            break;

        std::uint64_t low = 0, high = below; // index (low) < k (the index at 0 is 0), index (high) >= k

        while (low + 1 < high)
        {
            const auto middle = low + (high - low) / 2;

            if (lookup.indexBelowRadius (std::bit_cast<double> (middle)) >= k)
                high = middle;
            else
                low = middle;
        }

        steps[static_cast<size_t> (k)] = std::bit_cast<double> (high);
    }

    return steps;
}

/** A radial gradient made ready the way JUCE's renderer makes it ready for one fill under a scale, with the colour
    it picks for any pixel. The pixels of a row are asked for from left to right, after `startRow`.
*/
class PreparedRadial
{
public:
    PreparedRadial (const juce::ColourGradient& gradient, float scale)
    {
        // The renderer multiplies by the fill's opacity (1 here), keeps a scale of 1 as a pure shift and shifts the
        // fill by half a pixel; a pure shift is folded into the gradient's points instead.
        auto prepared = gradient;
        prepared.multiplyOpacity (1.0f);
        const auto userToDevice = scale == 1.0f
                                      ? juce::AffineTransform()
                                      : juce::AffineTransform().followedBy (juce::AffineTransform::scale (scale));
        auto transform = userToDevice.translated (-0.5f, -0.5f);
        shiftOnly = transform.isOnlyTranslation();

        if (shiftOnly)
        {
            prepared.point1.applyTransform (transform);
            prepared.point2.applyTransform (transform);
            transform = {};
        }

        const auto numLookupEntries = prepared.createLookupTable (transform, table);
        lookup.table = table.get();
        lookup.numEntries = numLookupEntries - 1;
        const auto diff = prepared.point1 - prepared.point2;
        lookup.maxDist = diff.x * diff.x + diff.y * diff.y;
        lookup.invScale = lookup.numEntries / std::sqrt (lookup.maxDist);
        lookup.clampsIndex = ! shiftOnly;
        steps = indexSteps (lookup);

        gx1 = prepared.point1.x;
        gy1 = prepared.point1.y;
        inverse = transform.inverted();
        tM00 = inverse.mat00;
        tM10 = inverse.mat10;
    }

    void startRow (int y) noexcept
    {
        index = 0;

        // The squared distance exactly as the renderer computes it, in the same types.
        if (shiftOnly)
        {
            rowDy = y - gy1;
            rowDy *= rowDy;
        }
        else
        {
            const auto floatY = static_cast<float> (y);
            lineYM01 = inverse.mat01 * floatY + inverse.mat02 - gx1;
            lineYM11 = inverse.mat11 * floatY + inverse.mat12 - gy1;
        }
    }

    const juce::PixelARGB& colourAt (int px) noexcept
    {
        double squared;

        if (shiftOnly)
        {
            squared = px - gx1;
            squared *= squared;
            squared += rowDy;
        }
        else
        {
            double x = px;
            const auto dy = tM10 * x + lineYM11;
            x = tM00 * x + lineYM01;
            x *= x;
            x += dy * dy;
            squared = x;
        }

        const auto last = lookup.numEntries;

        if (squared >= lookup.maxDist)
            return lookup.table[last];

        while (index < last && squared >= steps[static_cast<size_t> (index) + 1])
            ++index;

        while (index > 0 && squared < steps[static_cast<size_t> (index)])
            --index;

        return lookup.table[index];
    }

private:
    juce::HeapBlock<juce::PixelARGB> table;
    RadialLookup lookup;
    std::vector<double> steps;
    bool shiftOnly = true;
    double gx1 = 0.0, gy1 = 0.0, tM00 = 0.0, tM10 = 0.0;
    juce::AffineTransform inverse;
    double rowDy = 0.0, lineYM01 = 0.0, lineYM11 = 0.0;
    int index = 0;
};

/** Blends `width` pixels of a row from `x` on, each at the renderer's coverage `alpha` (255 or more is whole). */
void blendRun (juce::PixelRGB* row, int x, int width, int alpha, PreparedRadial& gradient) noexcept
{
    for (const auto end = x + width; x < end; ++x)
    {
        if (alpha >= 255)
            row[x].blend (gradient.colourAt (x));
        else
            row[x].blend (gradient.colourAt (x), static_cast<juce::uint32> (alpha));
    }
}

/** One row of a rectangle's edge table (edges at x1 and x2 in 1/256 pixels, the row's level), covered the way
    juce::EdgeTable::iterate covers it: a first pixel from its own share, the run between at the row's level, a
    last pixel from its share.
*/
void fillRowOfRectangle (juce::PixelRGB* row, int x1, int x2, int level, PreparedRadial& gradient) noexcept
{
    if (x2 / 256 == x1 / 256)
    {
        blendRun (row, x2 / 256, 1, (x2 - x1) * level / 256, gradient);
        return;
    }

    const auto first = (0x100 - (x1 & 0xff)) * level / 256;

    if (first > 0)
        blendRun (row, x1 / 256, 1, first, gradient);

    if (level > 0)
        blendRun (row, x1 / 256 + 1, x2 / 256 - (x1 / 256 + 1), level, gradient);

    if (const auto lastShare = (x2 & 0xff) * level / 256; lastShare > 0)
        blendRun (row, x2 / 256, 1, lastShare, gradient);
}

void fillWithJuce (juce::Image& image, float scale, juce::Rectangle<float> area, const juce::ColourGradient& gradient)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setGradientFill (gradient);
    g.fillRect (area);
}

bool isWhole (float value) noexcept
{
    return value == std::floor (value);
}
} // namespace

void fillRadialGradient (juce::Image& image, float scale, juce::Rectangle<float> area,
                         const juce::ColourGradient& gradient)
{
    if (image.getFormat() != juce::Image::RGB || ! gradient.isRadial || ! (scale > 0.0f) || area.isEmpty())
    {
        fillWithJuce (image, scale, area, gradient);
        return;
    }

    // The device rectangle and its edge table, as the renderer works them out for a scale without rotation.
    const auto device = scale == 1.0f ? area : area.transformedBy (juce::AffineTransform::scale (scale));
    const auto clipped = image.getBounds().toFloat().getIntersection (device);

    if (clipped.isEmpty())
        return;

    const auto top = juce::roundToInt (clipped.getY() * 256.0f) / 256;
    const auto x1 = juce::roundToInt (256.0f * clipped.getX());
    const auto x2 = juce::roundToInt (256.0f * clipped.getRight());
    const auto y1 = juce::roundToInt (256.0f * clipped.getY()) - top * 256;
    const auto y2 = juce::roundToInt (256.0f * clipped.getBottom()) - top * 256;

    if (x2 <= x1 || y2 <= y1)
        return;

    PreparedRadial prepared (gradient, scale);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto fillRow = [&] (int line, int level)
    {
        const auto y = top + line;

        if (level <= 0 || y < 0 || y >= data.height)
            return;

        prepared.startRow (y);
        fillRowOfRectangle (reinterpret_cast<juce::PixelRGB*> (data.getLinePointer (y)), x1, x2, level, prepared);
    };

    if (y1 / 256 == y2 / 256)
    {
        fillRow (0, y2 - y1);
        return;
    }

    fillRow (0, 255 - (y1 & 0xff));

    int line = 1;

    for (; line < y2 / 256; ++line)
        fillRow (line, 255);

    fillRow (line, y2 & 0xff);
}

void fillRadialGradient (juce::Image& image, float scale, juce::Rectangle<int> area,
                         const juce::ColourGradient& gradient)
{
    // Clipped to `area`: on whole device pixels that clip cuts nothing off the fill, so the fill above gives the
    // same pixels; otherwise JUCE draws it with the clip.
    const auto device = area.toFloat().transformedBy (juce::AffineTransform::scale (scale));
    const auto onWholePixels = isWhole (device.getX()) && isWhole (device.getY()) && isWhole (device.getRight())
                               && isWhole (device.getBottom());

    if (onWholePixels && image.getBounds().toFloat().contains (device))
    {
        fillRadialGradient (image, scale, area.toFloat(), gradient);
        return;
    }

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (area);
    g.setGradientFill (gradient);
    g.fillRect (area.toFloat());
}
} // namespace corvel::mirel
