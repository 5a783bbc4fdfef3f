/*
 * Checks the editor's layout arithmetic. EditorLayout::forArea splits a window area into the
 * output strip, the screen, two plates and the display area, and PlateLayout::forPlates places
 * each plate's controls from the two plate rectangles. The base-size cases pin exact rectangles.
 * The degenerate cases require tiny or empty areas to give no negative sizes, and an unsized plate
 * to leave controls unplaced.
 */
#include "plugin/ui/EditorLayout.h"

#include <gtest/gtest.h>

namespace zephra
{
TEST (EditorLayout, BaseSizeRectangles)
{
    // The area starts 52 px down. The strip sits 18 px inside it vertically (52 + 18 = 70, 588 −
    // 18 = 570) and ends 22 px from the right (722 + 76 = 798 = 820 − 22), and the screen takes
    // the 716 px left of the strip at full height.
    const auto layout = EditorLayout::forArea ({ 0, 52, 820, 536 });
    EXPECT_EQ (layout.strip, juce::Rectangle<int> (722, 70, 76, 500));
    EXPECT_EQ (layout.screen, juce::Rectangle<int> (0, 52, 716, 536));
    // Plate and display rectangles come out relative to the screen's top: the editor's pixel
    // probes find the filter plate at 204 + 52 = 256 and the display at 10 + 52 = 62. The plates
    // are 14 px apart (204 + 150 + 14 = 368).
    EXPECT_EQ (layout.plates[0], juce::Rectangle<int> (22, 204, 682, 150));
    EXPECT_EQ (layout.plates[1], juce::Rectangle<int> (22, 368, 682, 150));
    EXPECT_EQ (layout.displayArea, juce::Rectangle<int> (22, 10, 682, 180));
}

TEST (EditorLayout, TinyAreasGiveNoNegativeSizes)
{
    // An empty rectangle and one narrower than the strip and its margins are both included.
    for (auto area : { juce::Rectangle<int> (0, 0, 10, 10), juce::Rectangle<int> (), juce::Rectangle<int> (0, 0, 60, 400) })
    {
        const auto layout = EditorLayout::forArea (area);

        for (auto r : { layout.strip, layout.screen, layout.plates[0], layout.plates[1], layout.displayArea })
        {
            EXPECT_GE (r.getWidth(), 0) << area.toString();
            EXPECT_GE (r.getHeight(), 0) << area.toString();
        }
    }
}

TEST (PlateLayout, BaseSizeControls)
{
    const auto layout = PlateLayout::forPlates ({ 22, 204, 682, 150 }, { 22, 368, 682, 150 });
    // Each dropdown sits 14 px in and 38 px down from its own plate's corner: 22 + 14 = 36, 204 +
    // 38 = 242, 368 + 38 = 406.
    EXPECT_EQ (layout.typeDropdown, juce::Rectangle<int> (36, 242, 104, 30));
    EXPECT_EQ (layout.shapeDropdown, juce::Rectangle<int> (36, 406, 104, 30));
    EXPECT_EQ (layout.syncSwitch, juce::Rectangle<int> (60, 474, 56, 28));
    EXPECT_EQ (layout.lfoWell, juce::Rectangle<float> (168.0f, 402.0f, 130.0f, 86.0f));
    // The window is the well inset by 4 px on every side: 168 + 4 = 172, 402 + 4 = 406, 130 − 8 =
    // 122, 86 − 8 = 78.
    EXPECT_EQ (layout.lfoWindow, juce::Rectangle<int> (172, 406, 122, 78));

    // Knob tops are 18 px below their plate's top: 204 + 18 = 222 for the filter row and 368 + 18
    // = 386 for the LFO row.
    const int filterLefts[] { 164, 260, 357, 450, 533, 616 };

    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (layout.filterKnobs[i], juce::Rectangle<int> (filterLefts[i], 222, 80, 118)) << "filter knob " << i;

    const int lfoLefts[] { 315, 413, 511, 611 };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (layout.lfoKnobs[i], juce::Rectangle<int> (lfoLefts[i], 386, 80, 118)) << "LFO knob " << i;
}

TEST (PlateLayout, NothingIsPlacedBeforeThePlatesHaveASize)
{
    // Only the first plate is empty, yet controls in the second plate stay empty too, so placement
    // waits for both.
    const auto layout = PlateLayout::forPlates ({}, { 22, 368, 682, 150 });
    EXPECT_TRUE (layout.typeDropdown.isEmpty());
    EXPECT_TRUE (layout.lfoWindow.isEmpty());
    EXPECT_TRUE (layout.lfoKnobs[0].isEmpty());
}
} // namespace zephra
