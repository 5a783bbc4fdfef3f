#pragma once

#include "plugin/ZephraParameters.h"

namespace zephra
{
/** The LFO's pure parts: the shape table and the tempo rules. Its running state (phase, the random
    pair, the smoothing stages) belongs to the processor, which advances it once per control step.
*/
namespace lfo
{
/** The shape of an "lfoShape" index. An index outside the list stays outside every named shape. */
constexpr LfoShape toLfoShape (int index) noexcept { return static_cast<LfoShape> (index); }

/** The value of a shape at phase 0..1; `randomValue` is what the Random shape holds. Unknown
    shapes give 0.
*/
float shapeValue (LfoShape shape, float phase, float randomValue) noexcept;

/** Whether a shape has steps or corners the two 2 ms smoothing stages round off. */
constexpr bool isSmoothedShape (LfoShape shape) noexcept
{
    return shape == LfoShape::sawUp || shape == LfoShape::sawDown || shape == LfoShape::square
        || shape == LfoShape::random;
}

/** One cycle per note of `beats` quarter notes; tempos below 20 BPM count as 20. */
double syncedRateHz (double bpm, double beats) noexcept;

/** The synced phase at a sample `offset` into a block whose start the host puts at `ppq`. */
double syncedPhase (double ppq, double bpm, int offset, double sampleRate, double beats) noexcept;

/** frac(v) = v - floor(v). */
double wrap (double v) noexcept;
} // namespace lfo
} // namespace zephra
