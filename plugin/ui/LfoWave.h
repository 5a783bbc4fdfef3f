#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zephra
{
/** What the LFO window draws: two cycles of the chosen shape across its glass well, and the shown
    phase that runs at the live rate and is pulled toward the engine's phase.
*/
struct LfoWave
{
    juce::Rectangle<float> well;
    int shape = 0;
    float depth = 0.0f;   // percent; a negative depth draws the shape upside down

    /** The Random shape's two drawn levels, one per cycle: a picture of sample-and-hold, not the
        engine's random values. */
    static constexpr float randomSteps[2] { 0.55f, -0.7f };

    /** The shape's value at position p (0..1) of one cycle, -1..1; 0 for an unknown shape. */
    static float shapeValue (int shape, float p, int cycle) noexcept;

    /** The point at t (0..1) across the well, two cycles from left to right. */
    juce::Point<float> pointAt (float t) const noexcept;
};

/** One frame of the LFO window's dot: the shown phase (0..2, two drawn cycles) moves on at the live
    rate and is then pulled toward the live phase at 6 per second, or jumps to it when the two are
    more than a quarter cycle apart (after a reset or a tempo jump). The whole-cycle part is kept, so
    the dot passes through both drawn cycles in turn.
*/
double followLfoPhase (double shownPhase, float livePhase, float liveRateHz, double dt) noexcept;
} // namespace zephra
