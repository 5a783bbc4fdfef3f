/*
 * Splits the content area into base-size rectangles: the output strip at the right, the screen
 * beside it, two plates stacked up from the bottom margin with LFO under filter, and the display
 * in what remains above. A second step places dropdowns, knobs and the LFO well and window inside
 * those plates.
 */
#include "plugin/ui/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace zephra
{
namespace
{
constexpr int stripRightMargin = 22, stripMaxWidth = 76, stripVerticalMargin = 18;
constexpr int stripGap = 6;
constexpr int plateLeft = 22, plateRightMargin = 12;   // inside the plates' component
constexpr int plateMaxHeight = 150, plateGap = 14;
constexpr int displayTop = 10, displayOverlap = 8;     // the display runs 8 px under the gap

constexpr int dropdownWidth = 104, dropdownHeight = 30;
constexpr juce::Point<int> dropdownOffset { 14, 38 };
const juce::Rectangle<int> syncInPlate { 38, 106, 56, 28 };
constexpr float filterKnobsStart = 134.0f, filterGroupGap = 4.0f, filterRightMargin = 6.0f;
constexpr float lfoKnobsStart = 284.0f, mixColumn = 104.0f, mixCentreFromRight = 53.0f;

int roundHalfAway (float v) noexcept
{
    return static_cast<int> (std::round (v));
}

juce::Rectangle<int> knobAt (juce::Rectangle<int> plate, float centre) noexcept
{
    return { plate.getX() + roundHalfAway (centre) - PlateLayout::knobWidth / 2, plate.getY() + PlateLayout::knobTop,
             PlateLayout::knobWidth, PlateLayout::knobHeight };
}

float spread (float from, float to, int i) noexcept
{
    // Centre of the i-th of three equal slots, at 1/6, 1/2 and 5/6 of the span: 134 to 286.44
    // gives about 159.4, 210.2 and 261.0.
    return from + (to - from) * (static_cast<float> (i) + 0.5f) / 3.0f;
}
} // namespace

EditorLayout EditorLayout::forArea (juce::Rectangle<int> area) noexcept
{
    EditorLayout layout;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const auto side = std::max (w - stripRightMargin, 0);
    const auto sw = std::min (side, stripMaxWidth);
    // For a 600 by 400 area at the origin, side is 578 and sw 76, so the strip is at x 502, y 18,
    // 76 wide and 364 high.
    layout.strip = { x + side - sw, y + stripVerticalMargin, sw, std::max (h - 2 * stripVerticalMargin, 0) };

    const auto left = std::min (x, layout.strip.getX() - stripGap);
    layout.screen = { left, y, std::max (layout.strip.getX() - stripGap - x, 0), h };

    // Floored at 0: a content area narrower than the margins must not hand out negative widths.
    const auto plateWidth = std::max (layout.strip.getX() - left - (plateLeft + plateRightMargin + stripGap), 0);
    const auto available = std::max (h - 2 * stripVerticalMargin, 0);

    // With 364 available, the LFO plate is 150 high at y 232; one 14 px gap off the remaining 214
    // leaves 200, which stays at 0 when too little remains.
    const auto lfoHeight = std::min (available, plateMaxHeight);
    layout.plates[1] = { plateLeft, stripVerticalMargin + available - lfoHeight, plateWidth, lfoHeight };

    const auto above = (available - lfoHeight) - std::min (available - lfoHeight, plateGap);
    const auto filterHeight = std::min (above, plateMaxHeight);
    layout.plates[0] = { plateLeft, stripVerticalMargin + above - filterHeight, plateWidth, filterHeight };

    const auto rest = above - filterHeight;
    // The leftover 50 loses a gap and gains the overlap, giving 44 px.
    layout.displayArea = { plateLeft, displayTop, plateWidth,
                           std::max (rest - std::min (rest, plateGap) + displayOverlap, 0) };
    return layout;
}

PlateLayout PlateLayout::forPlates (juce::Rectangle<int> p0, juce::Rectangle<int> p1) noexcept
{
    PlateLayout layout;

    // An empty filter plate returns every rectangle empty.
    if (p0.getWidth() <= 0 || p0.getHeight() <= 0)
        return layout;

    layout.typeDropdown = { p0.getX() + dropdownOffset.x, p0.getY() + dropdownOffset.y, dropdownWidth, dropdownHeight };

    const auto w0 = static_cast<float> (p0.getWidth());
    // Filter knobs 0 to 2 spread from 134 to this divider, and knobs 3 to 5 from 4 past it to 6
    // short of the right edge; a 462 px plate puts it at 286.44.
    const auto f = dividerFraction * w0;

    for (int i = 0; i < 3; ++i)
    {
        layout.filterKnobs[static_cast<size_t> (i)] = knobAt (p0, spread (filterKnobsStart, f, i));
        layout.filterKnobs[static_cast<size_t> (i + 3)] =
            knobAt (p0, spread (f + filterGroupGap, w0 - filterRightMargin, i));
    }

    layout.shapeDropdown = { p1.getX() + dropdownOffset.x, p1.getY() + dropdownOffset.y, dropdownWidth, dropdownHeight };
    layout.syncSwitch = syncInPlate + p1.getPosition();

    layout.lfoWell = lfoWellBounds + p1.getPosition().toFloat();
    const auto inner = layout.lfoWell.toNearestInt().reduced (windowInset);
    // Rounded to whole pixels and inset by 4 on each side, with sizes floored at 0 for a tiny
    // well.
    layout.lfoWindow = inner.withSize (std::max (inner.getWidth(), 0), std::max (inner.getHeight(), 0));

    const auto w1 = static_cast<float> (p1.getWidth());

    for (int i = 0; i < 3; ++i)
        layout.lfoKnobs[static_cast<size_t> (i)] = knobAt (p1, spread (lfoKnobsStart, w1 - mixColumn, i));

    layout.lfoKnobs[3] = knobAt (p1, w1 - mixCentreFromRight);
    return layout;
}
} // namespace zephra
