#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zephra
{
/** Where the filter editor's parts go in the content area between header and footer. The content is
    always laid out at the base size and scaled as a whole, so these are base-size rectangles.
*/
struct EditorLayout
{
    juce::Rectangle<int> strip;                    // output strip, in the content's coordinates
    juce::Rectangle<int> screen;                   // screen and plates share this rectangle
    std::array<juce::Rectangle<int>, 2> plates;    // filter, LFO: in the plates' own coordinates
    juce::Rectangle<int> displayArea;              // in the screen's own coordinates

    static EditorLayout forArea (juce::Rectangle<int> area) noexcept;
};

/** Where the controls go on the two plates; every rectangle is in the plates' own coordinates. */
struct PlateLayout
{
    juce::Rectangle<int> typeDropdown, shapeDropdown, syncSwitch;
    std::array<juce::Rectangle<int>, 6> filterKnobs;   // Cutoff, Reso, Drive, Env Amt, Attack, Release
    std::array<juce::Rectangle<int>, 4> lfoKnobs;      // Rate, Depth, Spread, Mix
    juce::Rectangle<float> lfoWell;
    juce::Rectangle<int> lfoWindow;

    /** Empty rectangles throughout while the filter plate is empty (before the editor's layout). */
    static PlateLayout forPlates (juce::Rectangle<int> filterPlate, juce::Rectangle<int> lfoPlate) noexcept;

    static constexpr int knobWidth = 80, knobHeight = 118, knobTop = 18;
    static constexpr float dividerFraction = 0.62f;    // where the filter plate's two knob groups meet
    static inline const juce::Rectangle<float> lfoWellBounds { 146.0f, 34.0f, 130.0f, 86.0f };  // on the LFO plate
    static constexpr int windowInset = 4;              // the window covers the well's inside only
};
} // namespace zephra
