/*
 * Checks the mouse-wheel step functions. These are the generic rules (a linear grid, a time grid,
 * a fixed list) and the rule that wheel::defaultFor picks for each kind of parameter made by the
 * params factory. Each case gives a start value, a direction and a fine flag. One notch must land
 * on the next grid line in that direction, within a small tolerance. Parameters of no recognised
 * kind must get an empty function, and the ratio list must end on the given maximum.
 */
#include "framework/state/WheelSteps.h"

#include "framework/state/Params.h"

#include <gtest/gtest.h>

namespace
{
namespace params = corvel::params;
namespace wheel = corvel::wheel;

// A direction of 0 steps down, as one of the linear cases checks.
constexpr int up = 1;
constexpr int down = -1;

/** The step function the wheel would use for a parameter. The parameter only decides which rule
    applies, so it need not outlive the function.
*/
wheel::StepFunction stepsFor (std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    // The result may be empty, which the test of unknown kinds relies on.
    return wheel::defaultFor (*parameter);
}

std::unique_ptr<juce::RangedAudioParameter> customFloat (juce::NormalisableRange<float> range,
                                                         std::function<juce::String (float)> text)
{
    // The default is the range start. The text function ignores the length limit JUCE passes.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "custom", 1 }, "Custom", range, range.start,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [text = std::move (text)] (float v, int) { return text (v); }));
}

// A value in seconds whose text is in milliseconds: 0.25 shows as "250 ms" at the middle.
wheel::StepFunction secondsParameterSteps()
{
    // The step follows the shown unit. 0.25 s shows as 250 ms, which moves on the time grid to 260
    // ms and so comes back as 0.26 s.
    return stepsFor (customFloat (params::logRange (0.01f, 6.25f), [] (float s) { return params::timeText (s * 1000.0f); }));
}

// A value in milliseconds whose text switches to seconds: 1500 shows as "1.50 s" at the middle.
wheel::StepFunction millisecondParameterShownInSeconds()
{
    // The value still moves on the time grid in milliseconds: 1500 up gives 1600, as at the
    // middle.
    return stepsFor (params::timeMs ("release", "Release", 100.0f, 22500.0f, 150.0f));
}

wheel::StepFunction ratioParameterSteps()
{
    // The " : 1" text makes it a ratio parameter. With a maximum of 10 it takes the list 1, 2, 3,
    // 4, 6, 8, 10, so 4 up gives 6 and 10 up stays at 10.
    return stepsFor (customFloat ({ 1.0f, 10.0f }, [] (float r) { return juce::String (r, 1) + " : 1"; }));
}

struct StepCase
{
    const char* rule;
    wheel::StepFunction step;
    float value;
    int direction;
    // A finer grid for the rules that have one. The ratio list ignores it.
    bool fine;
    float expected;
};

const auto half = wheel::linear (0.5f);
const auto timeGrid = wheel::time();
const auto ratios = wheel::list (wheel::ratioSteps (30.0f));

// A value off the grid moves to the nearest line in the direction: 3.2 goes up to 3.5 and down to
// 3.0. A value on a line moves a whole step: 3.0 goes up to 3.5. 2.9999 counts as on 3.0, and 257
// on the time grid snaps to 260. A ratio between list entries, such as 5, moves to its neighbours
// 4 and 6, and the list's ends stay put.
const StepCase stepCases[] {
    { "linear 0.5", half, 3.2f, up, false, 3.5f },
    { "linear 0.5", half, 3.2f, down, false, 3.0f },
    { "linear 0.5", half, 3.0f, up, false, 3.5f },
    { "linear 0.5", half, 3.0f, down, false, 2.5f },
    { "linear 0.5 (direction 0 is down)", half, 3.0f, 0, false, 2.5f },
    { "linear 0.5 fine", half, 3.2f, up, true, 3.3f },
    { "linear 0.5 fine", half, 3.2f, down, true, 3.1f },
    { "linear 0.5 fine", half, 3.25f, up, true, 3.3f },
    { "linear 0.5 near a line", half, 2.9999f, up, false, 3.5f },
    { "linear 0.5 negative", half, -1.2f, down, false, -1.5f },

    { "time", timeGrid, 250.0f, up, false, 260.0f },
    { "time", timeGrid, 250.0f, down, false, 240.0f },
    { "time", timeGrid, 200.0f, up, false, 220.0f },
    { "time", timeGrid, 200.0f, down, false, 190.0f },
    { "time", timeGrid, 1000.0f, up, false, 1100.0f },
    { "time", timeGrid, 1000.0f, down, false, 950.0f },
    { "time", timeGrid, 0.5f, up, false, 0.6f },
    { "time", timeGrid, 0.05f, up, false, 0.06f },
    { "time", timeGrid, 3.0f, up, false, 3.5f },
    { "time", timeGrid, 12.0f, up, false, 13.0f },
    { "time", timeGrid, 6000.0f, up, false, 6500.0f },
    { "time", timeGrid, 5000.0f, down, false, 4800.0f },
    { "time", timeGrid, 257.0f, up, false, 260.0f },
    { "time fine", timeGrid, 250.0f, up, true, 252.0f },
    { "time fine", timeGrid, 1000.0f, down, true, 990.0f },

    { "list of ratios", ratios, 4.0f, up, false, 6.0f },
    { "list of ratios", ratios, 4.0f, down, false, 3.0f },
    { "list of ratios", ratios, 5.0f, down, false, 4.0f },
    { "list of ratios", ratios, 5.0f, up, false, 6.0f },
    { "list of ratios", ratios, 24.0f, up, false, 30.0f },
    { "list of ratios (last stays)", ratios, 30.0f, up, false, 30.0f },
    { "list of ratios (first stays)", ratios, 1.0f, down, false, 1.0f },
    { "list of ratios (fine ignored)", ratios, 4.0f, up, true, 6.0f },
    { "list of ratios (within tolerance)", ratios, 4.0039f, up, false, 6.0f },

    { "percent -100..100", stepsFor (params::percent ("p", "P", -100.0f, 100.0f, 0.0f)), 0.0f, up, false, 5.0f },
    { "percent -100..100", stepsFor (params::percent ("p", "P", -100.0f, 100.0f, 0.0f)), 0.0f, up, true, 1.0f },
    { "percent -100..100", stepsFor (params::percent ("p", "P", -100.0f, 100.0f, 0.0f)), 12.0f, down, false, 10.0f },
    { "percent 0..20", stepsFor (params::percent ("p", "P", 0.0f, 20.0f, 0.0f)), 3.0f, up, false, 4.0f },
    { "decibels -24..24", stepsFor (params::decibels ("d", "D", -24.0f, 24.0f, 0.0f, 0.0f)), 0.0f, up, false, 1.0f },
    { "decibels -24..24", stepsFor (params::decibels ("d", "D", -24.0f, 24.0f, 0.0f, 0.0f)), 0.0f, up, true, 0.2f },
    { "decibels 0..6", stepsFor (params::decibelAmount ("d", "D", 0.0f, 6.0f, 0.0f)), 1.0f, up, false, 1.5f },
    { "decibels 0..24", stepsFor (params::decibelAmount ("d", "D", 0.0f, 24.0f, 0.0f)), 6.0f, down, false, 5.0f },
    { "milliseconds", stepsFor (params::timeMs ("t", "T", 5.0f, 2000.0f, 150.0f)), 150.0f, up, false, 160.0f },
    { "seconds shown in ms", secondsParameterSteps(), 0.25f, up, false, 0.26f },
    { "seconds shown in ms", secondsParameterSteps(), 0.25f, down, false, 0.24f },
    { "ms shown in seconds", millisecondParameterShownInSeconds(), 1500.0f, up, false, 1600.0f },
    { "ratio text", ratioParameterSteps(), 4.0f, up, false, 6.0f },
    { "ratio text", ratioParameterSteps(), 10.0f, up, false, 10.0f },
    { "choice", stepsFor (params::choice ("c", "C", { "a", "b", "c", "d" }, 2)), 2.0f, up, false, 3.0f },
    { "choice", stepsFor (params::choice ("c", "C", { "a", "b", "c", "d" }, 2)), 2.0f, down, false, 1.0f },
    { "integer", stepsFor (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "i", 1 }, "I", 0, 10, 5)), 5.0f, down, false, 4.0f },
    { "boolean", stepsFor (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "b", 1 }, "B", false)), 0.0f, up, false, 1.0f },
};

TEST (WheelSteps, OneNotchMovesToTheNextGridLine)
{
    for (const auto& c : stepCases)
    {
        // An assertion, because calling an empty std::function throws.
        ASSERT_TRUE (c.step != nullptr) << c.rule;
        // The relative part scales with the expected value: 260 allows 0.0026. The absolute part
        // covers expected values of zero.
        EXPECT_NEAR (c.step (c.value, c.direction, c.fine), c.expected, std::abs (c.expected) * 1.0e-5f + 1.0e-6f)
            << c.rule << ": " << c.value << (c.direction > 0 ? " up" : " down") << (c.fine ? " fine" : "");
    }
}

TEST (WheelSteps, ParametersOfNoKnownKindGetNoStepFunction)
{
    // Frequency parameters get no rule, in either the audio range or the low range.
    EXPECT_FALSE (stepsFor (params::frequency ("f", "F", 20.0f, 20000.0f, 1000.0f)));
    EXPECT_FALSE (stepsFor (params::frequency ("f", "F", 0.01f, 20.0f, 0.5f)));
    // Plain numbers with no unit in their text match no kind.
    EXPECT_FALSE (stepsFor (customFloat ({ 0.0f, 1.0f }, [] (float v) { return juce::String (v, 2); })));
}

TEST (WheelSteps, RatioGridEndsOnTheMaximum)
{
    using Ratios = std::vector<float>;
    // The grid runs 1, 2, 3, 4, 6, 8, then even steps, and stops at the maximum. A maximum off the
    // grid, such as 30 or 5, is appended in place of any larger line. A maximum below 1 leaves
    // only itself.
    EXPECT_EQ (wheel::ratioSteps (10.0f), (Ratios { 1, 2, 3, 4, 6, 8, 10 }));
    EXPECT_EQ (wheel::ratioSteps (30.0f), (Ratios { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 30 }));
    EXPECT_EQ (wheel::ratioSteps (24.0f), (Ratios { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24 }));
    EXPECT_EQ (wheel::ratioSteps (5.0f), (Ratios { 1, 2, 3, 4, 5 }));
    EXPECT_EQ (wheel::ratioSteps (0.5f), (Ratios { 0.5f }));
}

} // namespace
