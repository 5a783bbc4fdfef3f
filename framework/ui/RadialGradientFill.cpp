#include "framework/ui/RadialGradientFill.h"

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

void fillWithJuce (juce::Image& image, float scale, juce::Rectangle<int> area, const juce::ColourGradient& gradient)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (area);
    g.setGradientFill (gradient);
    g.fillRect (area.toFloat());
}

bool isWhole (float value) noexcept
{
    return value == std::floor (value);
}
} // namespace

void fillRadialGradient (juce::Image& image, float scale, juce::Rectangle<int> area,
                         const juce::ColourGradient& gradient)
{
    // The device rectangle JUCE would fill, as its renderer works it out for a scale without rotation.
    const auto device = area.toFloat().transformedBy (juce::AffineTransform::scale (scale));
    const auto clipped = device.getIntersection (image.getBounds().toFloat());
    const auto onWholePixels = isWhole (clipped.getX()) && isWhole (clipped.getY()) && isWhole (clipped.getRight())
                               && isWhole (clipped.getBottom());

    if (image.getFormat() != juce::Image::RGB || ! gradient.isRadial || ! (scale > 0.0f) || clipped.isEmpty()
        || ! onWholePixels || clipped != device)
    {
        fillWithJuce (image, scale, area, gradient);
        return;
    }

    // The renderer's preparation: the fill's transform shifted by half a pixel; a pure shift is folded into the
    // gradient's points instead.
    // The renderer multiplies by the fill's opacity (1 here) and keeps a scale of 1 as a pure shift.
    auto prepared = gradient;
    prepared.multiplyOpacity (1.0f);
    const auto userToDevice = scale == 1.0f ? juce::AffineTransform()
                                            : juce::AffineTransform().followedBy (juce::AffineTransform::scale (scale));
    auto transform = userToDevice.translated (-0.5f, -0.5f);
    const auto shiftOnly = transform.isOnlyTranslation();

    if (shiftOnly)
    {
        prepared.point1.applyTransform (transform);
        prepared.point2.applyTransform (transform);
        transform = {};
    }

    juce::HeapBlock<juce::PixelARGB> table;
    const auto numLookupEntries = prepared.createLookupTable (transform, table);

    RadialLookup lookup;
    lookup.table = table.get();
    lookup.numEntries = numLookupEntries - 1;
    const auto diff = prepared.point1 - prepared.point2;
    lookup.maxDist = diff.x * diff.x + diff.y * diff.y;
    lookup.invScale = lookup.numEntries / std::sqrt (lookup.maxDist);
    lookup.clampsIndex = ! shiftOnly;

    const auto steps = indexSteps (lookup);
    const double gx1 = prepared.point1.x, gy1 = prepared.point1.y;
    const auto inverse = transform.inverted();
    const double tM00 = inverse.mat00, tM10 = inverse.mat10;

    const auto x0 = static_cast<int> (clipped.getX()), x1 = static_cast<int> (clipped.getRight());
    const auto y0 = static_cast<int> (clipped.getY()), y1 = static_cast<int> (clipped.getBottom());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto* step = steps.data();
    const auto last = lookup.numEntries;

    for (int y = y0; y < y1; ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x0, y));
        int index = 0;

        // The squared distance exactly as the renderer computes it, in the same types.
        double rowDy = 0.0, lineYM01 = 0.0, lineYM11 = 0.0;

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

        for (int px = x0; px < x1; ++px, ++pixel)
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

            if (squared >= lookup.maxDist)
            {
                pixel->blend (lookup.table[last]);
                continue;
            }

            while (index < last && squared >= step[index + 1])
                ++index;

            while (index > 0 && squared < step[index])
                --index;

            pixel->blend (lookup.table[index]);
        }
    }
}
} // namespace corvel::mirel
