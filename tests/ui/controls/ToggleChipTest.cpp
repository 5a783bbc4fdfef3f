/*
 * Checks ToggleChip, a two-state chip bound to a host parameter and an undo manager. The fixture
 * builds one 80 × 24 chip on the flag parameter under the mirel skin, and records its gestures,
 * its alt-click hook calls and its onToggle reports. An input table checks that each action yields
 * either one full gesture, one undo step and one report, or nothing at all. Further tests cover
 * following the parameter with a 70 ms fade, hover, an unbound chip, accessibility and painting in
 * each skin.
 */
#include "framework/ui/controls/ToggleChip.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;
using test::GestureRecorder;

namespace
{
class ChipTest : public test::GuiTest
{
protected:
    // The skin is global, so it is set here for every test and put back to studio in the
    // destructor for the tests that follow.
    ChipTest()
    {
        Accent accent;
        applySkin (Skin::mirel, accent);
        chip.setBounds (0, 0, 80, 24);
        chip.onAltClick = [this] { ++altClicks; };
        chip.onToggle = [this] (bool state) { toggles.push_back (state); };
    }

    ~ChipTest() override
    {
        Accent accent;
        applySkin (Skin::studio, accent);
    }

    // Declared before chip and recorder, which both bind to host.flag(); members are built in
    // declaration order.
    test::ParameterHost host;
    ToggleChip chip { "Bypass", &host.flag(), &host.undoManager };
    GestureRecorder recorder { host.flag() };
    int altClicks = 0;
    std::vector<bool> toggles;
};

enum class Action
{
    click,
    releaseOutside,
    altClick,
    altClickWithoutHook,
    returnKey,
    shiftReturn,
    otherKey,
    accessibilityPress
};

struct InputCase
{
    const char* what;
    Action action;
    bool enabled;
    // toggles also stands for one gesture begin and end, one undo step and one onToggle report;
    // false means none of them happen.
    bool toggles;
    bool altCalled;
    bool keyUsed;
};

// Releasing outside the chip, shift+Return and other keys do nothing. Alt-click calls the hook
// instead of toggling, and falls back to toggling when there is no hook. Return is the only action
// that reports the key as used, and a disabled chip ignores every action.
constexpr InputCase inputCases[] {
    { "click", Action::click, true, true, false, false },
    { "release outside", Action::releaseOutside, true, false, false, false },
    { "alt-click with hook", Action::altClick, true, false, true, false },
    { "alt-click without hook", Action::altClickWithoutHook, true, true, false, false },
    { "return", Action::returnKey, true, true, false, true },
    { "shift+return", Action::shiftReturn, true, false, false, false },
    { "other key", Action::otherKey, true, false, false, false },
    { "accessibility press", Action::accessibilityPress, true, true, false, false },
    { "click disabled", Action::click, false, false, false, false },
    { "return disabled", Action::returnKey, false, false, false, false },
    { "alt-click disabled", Action::altClick, false, false, false, false },
    { "accessibility press disabled", Action::accessibilityPress, false, false, false, false },
};
} // namespace

TEST_F (ChipTest, InputTableMakesExactlyOneGesturePerAction)
{
    for (const auto& c : inputCases)
    {
        // Each case starts from a clean, enabled chip in the off state.
        chip.setEnabled (true);
        // The flag goes back to 0 and the undo history is cleared, so each row counts only its own
        // gesture and step from the off state.
        host.flag().setValueNotifyingHost (0.0f);
        host.flush();
        host.undoManager.clearUndoHistory();
        recorder.clear();
        toggles.clear();
        altClicks = 0;
        // Restored on every row because the altClickWithoutHook row clears it.
        chip.onAltClick = [this] { ++altClicks; };

        chip.setEnabled (c.enabled);
        const auto centre = chip.getLocalBounds().toFloat().getCentre();
        bool keyUsed = false;

        switch (c.action)
        {
            case Action::click: test::click (chip); break;
            // Presses at the centre and releases at x 100, past the 80-pixel width.
            case Action::releaseOutside: test::click (chip, centre, { 100.0f, 12.0f }); break;
            case Action::altClick: test::click (chip, juce::ModifierKeys::altModifier); break;
            case Action::altClickWithoutHook:
                chip.onAltClick = nullptr;
                test::click (chip, juce::ModifierKeys::altModifier);
                break;
            case Action::returnKey: keyUsed = test::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Action::shiftReturn:
                keyUsed = test::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey,
                                                                juce::ModifierKeys::shiftModifier, 0));
                break;
            case Action::otherKey: keyUsed = test::pressKey (chip, juce::KeyPress ('x')); break;
            case Action::accessibilityPress: test::accessibilityPress (chip); break;
        }

        EXPECT_EQ (chip.on, c.toggles) << c.what;
        // The flag reads as on from 0.5 upwards, the same threshold the chip uses when built on a
        // parameter.
        EXPECT_EQ (host.flag().getValue() >= 0.5f, c.toggles) << c.what;
        EXPECT_EQ (recorder.begins(), c.toggles ? 1 : 0) << c.what;
        EXPECT_EQ (recorder.ends(), c.toggles ? 1 : 0) << c.what;
        EXPECT_TRUE (recorder.everyChangeInsideGesture()) << c.what;
        EXPECT_EQ (host.undoSteps(), c.toggles ? 1 : 0) << c.what;
        EXPECT_EQ (altClicks, c.altCalled ? 1 : 0) << c.what;
        EXPECT_EQ (keyUsed, c.keyUsed) << c.what;
        EXPECT_EQ (toggles.size(), c.toggles ? 1u : 0u) << c.what;
    }
}

TEST_F (ChipTest, EveryToggleIsItsOwnUndoStep)
{
    test::click (chip);
    host.flush();
    test::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey));
    host.flush();
    test::click (chip);

    EXPECT_EQ (host.undoSteps(), 3);
    EXPECT_EQ (recorder.begins(), 3);
    EXPECT_TRUE (chip.on);

    host.undoManager.undo();
    EXPECT_FALSE (chip.on) << "the chip follows the parameter when undo restores it";
    // Three toggles report true, false, true. The undo that turns the chip off adds no report, so
    // onToggle fires for user actions and not when the chip follows the parameter.
    EXPECT_EQ (toggles, (std::vector<bool> { true, false, true }));
}

TEST_F (ChipTest, FollowsTheParameterAndFadesOver70ms)
{
    struct Case { float value; bool on; };
    for (const auto& c : { Case { 0.49f, false }, Case { 0.5f, true } })
    {
        host.amount().setValueNotifyingHost (c.value);
        ToggleChip bound ("Amount", &host.amount(), nullptr);
        EXPECT_EQ (bound.on, c.on) << c.value;
        // A chip built on a parameter starts at its end state with no fade; 0.49 is still off and
        // 0.5 is on.
        EXPECT_EQ (bound.onAmount.current, c.on ? 1.0f : 0.0f) << "starts at its end state";
        EXPECT_EQ (bound.onAmount.target, c.on ? 1.0f : 0.0f);
    }

    // Host automation: the chip follows at once and fades.
    host.flag().setValueNotifyingHost (1.0f);
    EXPECT_TRUE (chip.on);
    // Following the host flips on at once, but leaves the fade to run from 0 towards 1.
    EXPECT_EQ (chip.onAmount.current, 0.0f);
    EXPECT_EQ (chip.onAmount.target, 1.0f);

    chip.advanceFrame (10.0);
    // The first frame counts as 1/60 s; with a 70 ms constant that gives 1 − e^(−16.67/70) ≈
    // 0.212.
    EXPECT_NEAR (chip.onAmount.current, 1.0f - std::exp (-1000.0f / 60.0f / 70.0f), 1.0e-5f);
    chip.advanceFrame (10.07);
    // 10.07 is 70 ms later, one time constant, so the gap left shrinks by a further factor of e.
    EXPECT_NEAR (chip.onAmount.current, 1.0f - std::exp (-1000.0f / 60.0f / 70.0f) * std::exp (-1.0f), 1.0e-4f);
    // Long gaps count as 0.1 s each, so settling still takes a handful of frames.
    for (int frame = 1; frame <= 10; ++frame)
        chip.advanceFrame (11.0 + frame);
    // Ends exactly at 1, so the fade snaps once the gap left is small enough.
    EXPECT_EQ (chip.onAmount.current, 1.0f);
}

TEST_F (ChipTest, HoverFollowsEnablement)
{
    test::mouseEnter (chip);
    EXPECT_EQ (chip.getHover().target, 1.0f);
    test::mouseExit (chip);
    EXPECT_EQ (chip.getHover().target, 0.0f);

    chip.setEnabled (false);
    test::mouseEnter (chip);
    // Entering while disabled sets no hover target.
    EXPECT_EQ (chip.getHover().target, 0.0f);

    chip.setEnabled (true);
    test::mouseEnter (chip);
    chip.setEnabled (false);
    EXPECT_EQ (chip.getHover().target, 0.0f) << "disabling clears the hover";
}

TEST_F (ChipTest, UnboundChipIsAPlainSwitch)
{
    // With no parameter and no undo manager, the chip only flips its own state and reports it.
    ToggleChip plain ("Match", nullptr, nullptr);
    plain.setBounds (0, 0, 60, 20);
    bool reported = false;
    plain.onToggle = [&] (bool state) { reported = state; };

    test::click (plain);
    EXPECT_TRUE (plain.on);
    EXPECT_TRUE (reported);
    EXPECT_EQ (plain.onAmount.target, 1.0f);
    EXPECT_EQ (plain.onAmount.current, 0.0f) << "fades in";
}

TEST_F (ChipTest, AccessibilityStateIsOnlyCheckable)
{
    auto state = test::accessibilityState (chip);
    EXPECT_TRUE (state.isCheckable());
    EXPECT_FALSE (state.isChecked());
    // Checkable but not focusable for accessibility.
    EXPECT_FALSE (state.isFocusable());

    test::click (chip);
    state = test::accessibilityState (chip);
    EXPECT_TRUE (state.isChecked());
    EXPECT_EQ (chip.getTitle(), "Bypass");
}

TEST_F (ChipTest, PaintsInEverySkinAndScaleAndDimsWhenDisabled)
{
    const Accent product;
    chip.hasIcon = true;
    chip.icon.startNewSubPath (4.0f, 12.0f);
    chip.icon.lineTo (20.0f, 12.0f);

    for (auto skin : { Skin::instrument, Skin::studio, Skin::mirel })
    {
        auto accent = product;
        applySkin (skin, accent);

        for (float scale : test::paintScales)
        {
            chip.setEnabled (true);
            const auto enabled = test::paintToImage (chip, scale);
            // The image width follows the scale, rounded up; for example, a scale of 1.25 gives
            // 100 pixels.
            EXPECT_EQ (enabled.getWidth(), (int) std::ceil (80 * scale));
            EXPECT_GT (test::countOpaquePixels (enabled), 0) << (int) skin << " " << scale;

            chip.setEnabled (false);
            const auto disabled = test::paintToImage (chip, scale);
            const auto probe = juce::Point<float> (40.0f, 3.0f);
            // The probe sits near the top centre; the disabled paint must be less opaque there
            // than the enabled one at the same skin and scale.
            EXPECT_LT (test::pixelAt (disabled, probe, scale).getAlpha(), test::pixelAt (enabled, probe, scale).getAlpha())
                << (int) skin << " " << scale;
        }
    }

    // The flat chip's face: the theme's button colour, mixed with the accent wash when on.
    auto accent = product;
    applySkin (Skin::studio, accent);
    chip.setEnabled (true);
    // Forces the fade fully off so no accent wash mixes in, and the pixel must equal the theme's
    // plain button colour.
    chip.onAmount.current = 0.0f;
    const auto offImage = test::paintToImage (chip);
    EXPECT_EQ (test::pixelAt (offImage, { 40.0f, 3.0f }), theme().button);
}
