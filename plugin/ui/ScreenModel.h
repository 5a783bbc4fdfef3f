#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zephra
{
/** The parameter values the filter screen draws from, as last read. Comparing with == treats a NaN
    as a change, so a broken value is never taken as "nothing moved".
*/
struct ScreenSnapshot
{
    int type = 0;
    float cutoff = 0.0f;     // Hz
    float resonance = 0.0f;  // percent
    float lfoDepth = 0.0f;   // percent, either sign
    float envAmount = 0.0f;  // percent, either sign
    float mix = 0.0f;        // percent
    double sampleRate = 0.0;

    bool operator== (const ScreenSnapshot&) const = default;
};

/** One column of the drawn curve, 2 px wide: the response's highest and lowest level over the column's
    span as points in display coordinates, in the order the stroke runs through them: the one at the
    lower frequency first, except where a comb's teeth are so dense that the curve is a band, which the
    stroke crosses in a zig-zag. A narrow notch or a comb's teeth thus reach their true depth and height
    at any width, and a smooth stretch is the polyline through the column edges.
*/
struct CurveColumn
{
    juce::Point<float> first, second;

    float top() const noexcept { return std::min (first.y, second.y); }
    float bottom() const noexcept { return std::max (first.y, second.y); }

    bool operator== (const CurveColumn&) const = default;
};

using Curve = std::vector<CurveColumn>;

/** The filter screen's maths: the frequency and level axes of its display area, the plug-in's
    level response as drawn, the bead's place and the modulation span. Free of components so the
    screen, its tests and its benchmark share one copy.

    Display coordinates: x runs from 20 Hz at 0 to 20 kHz at `width`; y from +12 dB at 24 to -48 dB
    at height - 22, leaving room above for the range arrow and below for the frequency labels.
*/
struct ScreenModel
{
    ScreenSnapshot snapshot;
    float width = 0.0f;
    float height = 0.0f;

    static constexpr float minHz = 20.0f, maxHz = 20000.0f;
    static constexpr float topDb = 12.0f, levelSpanDb = 60.0f;
    static constexpr float curveTop = 24.0f, curveMargin = 46.0f;   // levelSpanDb fills height - 46
    static constexpr float floorDb = -120.0f;
    static constexpr float curveStep = 2.0f;                        // px per curve column
    static constexpr float beadSize = 8.0f;                         // the bead's radius
    static constexpr float beadExtent = 11.0f;                      // what the hovered bead covers around its centre
    static constexpr float rangeLabelTop = 16.0f, rangeLabelHeight = 14.0f;
    static constexpr float readoutWidth = 130.0f, readoutHeight = 18.0f; // the readout's box beside the bead
    static constexpr float readoutGap = 16.0f, readoutRise = 26.0f;

    float xForFrequency (float hz) const noexcept;
    float frequencyForX (float x) const noexcept;
    float yForLevel (float db) const noexcept;
    float zeroDbY() const noexcept { return yForLevel (0.0f); }

    /** The level of the whole plug-in at `hz` in dB (filter mixed with dry), at least -120. */
    float responseDbAt (float hz, float cutoff) const noexcept;

    /** The curve at a cutoff, one column every 2 px of the display width (centred on x = 0, 2, 4, ...),
        y limited to [-4, height]; empty before layout. Each column takes the level at its centre and
        its edges, and at the response's turning point, the comb's teeth and troughs and the bead's
        frequency where they fall into its span, so no extreme narrower than a column is lost. */
    Curve sampleCurve (float cutoff) const;
    void sampleCurve (float cutoff, Curve& into) const;

    /** The bead sits at the set cutoff with the unmodulated level there, kept inside the display. */
    juce::Point<float> beadPosition() const noexcept;

    /** What the bead covers at its largest (hovered, with its ring), in display coordinates. It may reach
        past the display's edges: at 20 Hz and 20 kHz it sits on them. */
    juce::Rectangle<float> beadBounds() const noexcept;

    /** The readout's box while the bead is hovered or dragged: right of the bead, or left of it where
        the display has no room on the right (the text then right-aligned). */
    juce::Rectangle<float> readoutBox() const noexcept;
    bool readoutFlipped() const noexcept;

    /** What a readout text `textWidth` wide covers in its box, as tall as the box. */
    juce::Rectangle<float> readoutTextBox (float textWidth) const noexcept;

    /** The box of the modulation range's label for a text `textWidth` wide (the text centred in it):
        under the arrow, centred on the range's geometric middle, unless the bead or the readout's text
        (`readoutWidth` wide, whether it shows or not) would cover it there. Then beside the bead, on the
        first side with room where neither covers it, or beyond the readout. */
    juce::Rectangle<float> rangeLabelBox (float textWidth, float readoutWidth) const noexcept;

    /** The lowest and highest cutoff that the envelope and the LFO can reach. */
    std::pair<float, float> modulationRange() const noexcept;
    bool showsModulationRange() const noexcept;

    /** True when nothing audible happens: no range to show and the curve flat on the 0 dB line. */
    bool invitesStart (const Curve& curve) const noexcept;

    static constexpr float rangeThreshold = 1.01f;   // high/low ratio from which a range shows
    static constexpr float flatTolerance = 1.2f;     // px around the 0 dB line that count as flat
};

/** The part of the display a frame must repaint after the curve moved: the columns whose points moved by
    more than 0.2 px, one column and 8 px wider on each side, in the screen's coordinates.
    Empty when nothing moved; the whole area when the column counts differ.
*/
juce::Rectangle<int> curveRepaintArea (const Curve& curve, const Curve& painted, juce::Rectangle<int> displayArea);

/** One bead drag: cutoff sideways on a log scale (the display width is a factor of 1000), resonance
    100 % per 160 px upward, both 0.15 times with Shift. Each step moves from where the values are,
    so movement past a limit is not remembered.
*/
struct BeadDrag
{
    float cutoff = 0.0f;     // Hz
    float resonance = 0.0f;  // percent

    static constexpr float fineFactor = 0.15f;
    static constexpr float pixelsPerFullResonance = 160.0f;

    /** Moves by (dx, dy) px over a display `width` wide. A width under 1 px moves nothing: before the
        first layout there is no frequency axis to measure against. */
    void step (float dx, float dy, bool fine, float width) noexcept;
};
} // namespace zephra
