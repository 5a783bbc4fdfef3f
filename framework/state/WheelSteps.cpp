/*
 * Turns one mouse-wheel notch into the next value on a grid that suits the parameter. defaultFor
 * reads the parameter's type and the text it shows at its middle position, then picks a builder:
 * linear for decibels, percent and discrete types, list over ratioSteps for ratios, and time or
 * seconds for durations. Each StepFunction snaps the real value to the next grid line in the
 * wheel's direction through nextGridLine, or walks an ascending list; none of them clamps.
 */
#include "framework/state/WheelSteps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace corvel::wheel
{
namespace
{
    // A value this close to a grid line (in steps) counts as on it, so float noise never skips a line.
    constexpr float gridTolerance = 0.001f;
    // A fine notch moves by one fifth of the normal step, so a 1 dB grid becomes 0.2 dB.
    constexpr float fineFactor = 0.2f;

    // Nudges the value into the grid band on the side it moves to, so at a band edge the finer grid
    // is used going down and the coarser one going up.
    constexpr float timeBandNudge = 0.0001f;

    struct TimeBand
    {
        // Values under this many milliseconds use this band's step.
        float below;
        float step;
    };

    // Must stay in ascending order of below, because timeStepFor takes the first band the value
    // falls under; 30 ms is under 50, so it steps by 2 ms.
    constexpr std::array<TimeBand, 11> timeBands { {
        { 0.1f, 0.01f },
        { 1.0f, 0.1f },
        { 5.0f, 0.5f },
        { 20.0f, 1.0f },
        { 50.0f, 2.0f },
        { 100.0f, 5.0f },
        { 200.0f, 10.0f },
        { 500.0f, 20.0f },
        { 1000.0f, 50.0f },
        { 2000.0f, 100.0f },
        { 5000.0f, 200.0f },
    } };
    constexpr float largestTimeStep = 500.0f;

    // Lets a max within 0.001 of a grid ratio count as that ratio, so 24.0004 neither drops 24 nor
    // adds a second entry.
    constexpr float ratioTolerance = 0.001f;
    // Scaled by the value's size, with a floor of 1, in list below.
    constexpr float listTolerance = 0.001f;

    // A time text that reads about 1000 times the parameter's value means the value is in seconds.
    constexpr float secondsTextRatio = 1000.0f;
    // Ratios from 950 to 1050 count as seconds.
    constexpr float secondsTextTolerance = 50.0f;
    constexpr int textLength = 32;

    // Spans narrower than these get the finer of the two steps in defaultFor.
    constexpr float smallDecibelSpan = 12.0f;
    constexpr float smallPercentSpan = 50.0f;

    bool isUp (int direction) { return direction > 0; }

    // A value on a line moves a full step. Step 1: 4.0 goes up to 5 and down to 3, while 3.7 goes
    // up to 4.
    float nextGridLine (float value, float step, bool up)
    {
        return up ? (std::floor (value / step + gridTolerance) + 1.0f) * step
                  : (std::ceil (value / step - gridTolerance) - 1.0f) * step;
    }

    float timeStepFor (float magnitude)
    {
        for (const auto& band : timeBands)
            if (magnitude < band.below)
                return band.step;

        return largestTimeStep;
    }

    // The band is picked just past the value in the direction of travel. At 100 ms, going up reads
    // 100.01 (step 10, result 110) and going down reads 99.99 (step 5, result 95).
    float timeStep (float ms, int direction, bool fine)
    {
        const auto up = isUp (direction);
        const auto nudged = ms * (up ? 1.0f + timeBandNudge : 1.0f - timeBandNudge);
        const auto step = timeStepFor (nudged) * (fine ? fineFactor : 1.0f);

        return nextGridLine (ms, step, up);
    }

    /** For parameters whose value is in seconds: steps on the millisecond grid. */
    StepFunction seconds()
    {
        // 0.25 s is taken as 250 ms. Going up uses the 20 ms step and gives 260 ms, returned as
        // 0.26.
        return [] (float value, int direction, bool fine)
        { return timeStep (value * 1000.0f, direction, fine) / 1000.0f; };
    }

    /** The number in a value text, reading only its digits and points. */
    float textNumber (const juce::String& text)
    {
        std::string kept;

        for (const auto c : text)
            if ((c >= '0' && c <= '9') || c == '.')
                kept += static_cast<char> (c);

        float number = 0.0f;
        // With no digits, number stays 0, which never looks like a seconds value.
        std::from_chars (kept.data(), kept.data() + kept.size(), number);
        return number;
    }

    bool isDiscrete (juce::RangedAudioParameter& parameter)
    {
        return dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr
            || dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr
            || dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr;
    }

    StepFunction timeStepsFor (juce::RangedAudioParameter& parameter, const juce::String& text)
    {
        const auto middle = parameter.getNormalisableRange().convertFrom0to1 (0.5f);
        const auto textInMs = textNumber (text) * (text.endsWith (" s") ? 1000.0f : 1.0f);

        // The text shows milliseconds while the range holds seconds: "250 ms" over a middle of
        // 0.25 gives a ratio of 1000.
        if (middle > 0.0f && std::abs (textInMs / middle - secondsTextRatio) < secondsTextTolerance)
            return seconds();

        return time();
    }
} // namespace

//==============================================================================
StepFunction defaultFor (juce::RangedAudioParameter& parameter)
{
    // Each notch moves one whole unit, that is, one choice, one integer or on and off.
    if (isDiscrete (parameter))
        return linear (1.0f);

    // The text at the middle position reveals the unit suffix.
    const auto text = parameter.getText (0.5f, textLength).trim();
    const auto& range = parameter.getNormalisableRange();
    const auto span = range.end - range.start;

    if (text.endsWith (" dB"))
        return linear (span < smallDecibelSpan ? 0.5f : 1.0f);

    if (text.endsWith (" ms") || text.endsWith (" s"))
        return timeStepsFor (parameter, text);

    // A text such as "4: 1" marks a ratio; the list tops out at the range's end.
    if (text.endsWith (": 1"))
        return list (ratioSteps (range.end));

    if (text.endsWith ("%"))
        return linear (span < smallPercentSpan ? 1.0f : 5.0f);

    // An empty function leaves the caller to use its own step.
    return {};
}

StepFunction linear (float step)
{
    return [step] (float value, int direction, bool fine)
    { return nextGridLine (value, fine ? step * fineFactor : step, isUp (direction)); };
}

StepFunction list (std::vector<float> values)
{
    jassert (! values.empty());

    return [values = std::move (values)] (float value, int direction, bool)
    {
        // At a value of 4.002 the tolerance is 0.004, so going up from {1, 2, 3, 4, 6} gives 6,
        // not 4.
        const auto tolerance = std::max (std::abs (value), 1.0f) * listTolerance;

        if (isUp (direction))
        {
            for (const auto candidate : values)
                if (candidate > value + tolerance)
                    return candidate;

            // At or past the last entry, the result stays on the last entry; going down, it stays
            // on the first.
            return values.back();
        }

        for (auto it = values.rbegin(); it != values.rend(); ++it)
            if (*it < value - tolerance)
                return *it;

        return values.front();
    };
}

StepFunction time()
{
    return timeStep;
}

std::vector<float> ratioSteps (float max)
{
    std::vector<float> steps { 1.0f, 2.0f, 3.0f, 4.0f };

    for (auto ratio = 6; ratio <= 24; ratio += 2)
        steps.push_back (static_cast<float> (ratio));

    std::erase_if (steps, [max] (float ratio) { return ratio > max + ratioTolerance; });

    // Keeps max as the top step: max 7 gives 1, 2, 3, 4, 6, 7, and max 0.5 erases everything and
    // leaves just 0.5.
    if (steps.empty() || steps.back() < max - ratioTolerance)
        steps.push_back (max);

    return steps;
}

} // namespace corvel::wheel
