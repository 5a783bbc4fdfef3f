#pragma once

#include <juce_graphics/juce_graphics.h>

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
    static constexpr float curveStep = 2.0f;                        // px between curve samples

    float xForFrequency (float hz) const noexcept;
    float frequencyForX (float x) const noexcept;
    float yForLevel (float db) const noexcept;
    float zeroDbY() const noexcept { return yForLevel (0.0f); }

    /** The level of the whole plug-in at `hz` in dB (filter mixed with dry), at least -120. */
    float responseDbAt (float hz, float cutoff) const noexcept;

    /** The curve's y every 2 px of the display width, limited to [-4, height]; empty before layout. */
    std::vector<float> sampleCurve (float cutoff) const;
    void sampleCurve (float cutoff, std::vector<float>& into) const;

    /** The bead sits at the set cutoff with the unmodulated level there, kept inside the display. */
    juce::Point<float> beadPosition() const noexcept;

    /** The lowest and highest cutoff that the envelope and the LFO can reach. */
    std::pair<float, float> modulationRange() const noexcept;
    bool showsModulationRange() const noexcept;

    /** True when nothing audible happens: no range to show and the curve flat on the 0 dB line. */
    bool invitesStart (const std::vector<float>& curve) const noexcept;

    static constexpr float rangeThreshold = 1.01f;   // high/low ratio from which a range shows
    static constexpr float flatTolerance = 1.2f;     // px around the 0 dB line that count as flat
};

/** The part of the display a frame must repaint after the curve moved: the columns that changed by
    more than 0.2 px, one sample step and 8 px wider on each side, in the screen's coordinates.
    Empty when nothing moved; the whole area when the sample counts differ.
*/
juce::Rectangle<int> curveRepaintArea (const std::vector<float>& curve, const std::vector<float>& painted,
                                       juce::Rectangle<int> displayArea);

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
