#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** What one mouse-wheel notch does to a parameter.

    A notch moves the value in real units to the next line of a grid that suits the parameter's kind
    (whole decibels, round milliseconds, whole percent, the next choice or ratio) rather than by a fixed
    share of the normalised range.
*/
namespace corvel::wheel
{
/** Takes the current value in real units, the direction (> 0 up, otherwise down) and the fine flag;
    returns the new value in real units. It does not clamp: the caller keeps the result in range.
*/
using StepFunction = std::function<float (float value, int direction, bool fine)>;

/** The step function for a parameter's kind, recognised from its type and its value text; empty for
    a parameter of no known kind (frequencies among them), which then keeps its caller's own step.
*/
StepFunction defaultFor (juce::RangedAudioParameter& parameter);

/** A grid of the given step; one fifth of it when fine. */
StepFunction linear (float step);

/** The next value of an ascending, non-empty list; the fine flag is ignored. */
StepFunction list (std::vector<float> values);

/** A millisecond grid that widens with the value's magnitude; one fifth of it when fine. */
StepFunction time();

/** The ratio grid 1, 2, 3, 4, 6, 8 ... 24 up to max, always ending on max. */
std::vector<float> ratioSteps (float max);

} // namespace corvel::wheel
