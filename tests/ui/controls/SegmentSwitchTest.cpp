/*
 * Drives SegmentSwitch through a table of clicks and key presses, then checks how SwitchAttachment
 * ties it to a parameter, its accessibility roles and its painting. Each table row builds a fresh
 * 100 × 24 switch, so rows share no state; clicks land at a fraction of that width, and key
 * presses report whether the switch consumed them. The attachment tests expect host-side value
 * changes to move the switch without opening a gesture, and a user click to make exactly one
 * gesture and one undo step.
 */
#include "framework/ui/controls/SegmentSwitch.h"
#include "framework/ui/controls/SwitchAttachment.h"

#include "tests/ui/ControlsFixture.h"

using namespace corvel;
using mirel::SegmentSwitch;
using test::ControlsProduct;
using test::GestureRecorder;

namespace
{
const juce::StringArray offOn { "OFF", "ON" };
const juce::StringArray three { "Slow", "Mid", "Fast" };
const juce::StringArray single { "Hold" };

enum class Input
{
    clickAt, // at `at` of the width
    returnKey,
    leftKey,
    rightKey
};

// One row: the labels set the segment count, and start is the index set before the input (-1
// leaves a single-segment switch unlit). changes lists every onChange argument in order, and is
// empty when none fired.
struct SwitchCase
{
    const char* what;
    const juce::StringArray* labels;
    int start;
    Input input;
    float at;
    bool enabled;
    bool consumed;
    int expected;
    const char* changes; // onChange arguments, space-separated
};

// Two-segment switches toggle on any click, so 0.9 of the width moves 1 to 0 as well as 0 to 1.
// With three segments of about 33 px each, a click at 70 px falls in the third and a click at 50
// px in the lit second, which reports nothing. Arrow keys at either end still fire onChange with
// the unchanged index.
constexpr SwitchCase switchCases[] {
    { "OFF/ON: a click on the unlit half toggles", &offOn, 0, Input::clickAt, 0.9f, true, false, 1, "1" },
    { "OFF/ON: a click on the lit half toggles too", &offOn, 1, Input::clickAt, 0.9f, true, false, 0, "0" },
    { "OFF/ON: Return toggles", &offOn, 1, Input::returnKey, 0.0f, true, true, 0, "0" },
    { "OFF/ON: Left selects OFF", &offOn, 1, Input::leftKey, 0.0f, true, true, 0, "0" },
    { "OFF/ON: Right selects ON", &offOn, 0, Input::rightKey, 0.0f, true, true, 1, "1" },
    { "three: a click at 70 % selects the third", &three, 0, Input::clickAt, 0.7f, true, false, 2, "2" },
    { "three: a click on the lit segment changes nothing", &three, 1, Input::clickAt, 0.5f, true, false, 1, "" },
    { "three: Return wraps to the first", &three, 2, Input::returnKey, 0.0f, true, true, 0, "0" },
    { "three: Left at the first stays and still reports", &three, 0, Input::leftKey, 0.0f, true, true, 0, "0" },
    { "three: Right at the last stays and still reports", &three, 2, Input::rightKey, 0.0f, true, true, 2, "2" },
    { "single: a click lights it", &single, -1, Input::clickAt, 0.5f, true, false, 0, "0" },
    { "single: a click puts it out", &single, 0, Input::clickAt, 0.5f, true, false, -1, "-1" },
    { "single: Return toggles", &single, -1, Input::returnKey, 0.0f, true, true, 0, "0" },
    { "single: arrows are not used", &single, 0, Input::rightKey, 0.0f, true, false, 0, "" },
    { "disabled: a click does nothing", &offOn, 0, Input::clickAt, 0.9f, false, false, 0, "" },
    { "disabled: Return is consumed and does nothing", &offOn, 0, Input::returnKey, 0.0f, false, true, 0, "" },
    { "disabled: arrows are consumed and do nothing", &three, 1, Input::rightKey, 0.0f, false, true, 1, "" },
};

class SegmentSwitchTest : public test::MirelTest
{
};
} // namespace

TEST_F (SegmentSwitchTest, InputTable)
{
    for (const auto& c : switchCases)
    {
        SegmentSwitch s (*c.labels, "Switch");
        s.setBounds (0, 0, 100, 24);
        // The ASSERT checks that the start index holds before any input, so a failure points at
        // setSelectedIndex rather than at the input path.
        s.setSelectedIndex (c.start);
        ASSERT_EQ (s.getSelectedIndex(), c.start) << c.what;

        juce::StringArray changes;
        // Set after setSelectedIndex, so the starting selection is not recorded as a change.
        s.onChange = [&changes] (int i) { changes.add (juce::String (i)); };
        s.setEnabled (c.enabled);

        bool consumed = false;

        switch (c.input)
        {
            case Input::clickAt:
                // The vertical 12 is the middle of the 24-pixel height; only the horizontal
                // fraction picks the segment.
                test::mouseDown (s, { c.at * 100.0f, 12.0f });
                break;
            case Input::returnKey:
                consumed = test::pressKey (s, juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case Input::leftKey:
                consumed = test::pressKey (s, juce::KeyPress (juce::KeyPress::leftKey));
                break;
            case Input::rightKey:
                consumed = test::pressKey (s, juce::KeyPress (juce::KeyPress::rightKey));
                break;
        }

        EXPECT_EQ (consumed, c.consumed) << c.what;
        EXPECT_EQ (s.getSelectedIndex(), c.expected) << c.what;
        EXPECT_EQ (changes.joinIntoString (" "), c.changes) << c.what;
    }
}

TEST_F (SegmentSwitchTest, AttachmentSetsOneUndoStepAndNeverEchoes)
{
    ControlsProduct product;
    auto& sync = product.param ("sync");
    // Counts gesture begins and ends on the parameter, and notes whether any change came outside a
    // gesture.
    GestureRecorder recorder (sync);

    SegmentSwitch s (offOn, "Sync");
    s.setBounds (0, 0, 100, 24);
    // The switch shows index 0 as soon as it is attached, taking the parameter's state at attach
    // time.
    mirel::SwitchAttachment attachment (s, sync, &product.undoManager);
    EXPECT_EQ (s.getSelectedIndex(), 0);

    // The host (or undo, or a preset) moves the switch without the switch setting anything back.
    sync.setValueNotifyingHost (1.0f);
    EXPECT_EQ (s.getSelectedIndex(), 1);
    EXPECT_EQ (recorder.begins(), 0);
    sync.setValueNotifyingHost (0.0f);
    EXPECT_EQ (s.getSelectedIndex(), 0);
    // Clearing the undo history and the recorder after the host-driven moves leaves the click as
    // the only thing counted below.
    product.parameters.copyState();
    product.undoManager.clearUndoHistory();
    recorder.clear();

    // The user's click is one complete gesture and one undo step.
    test::mouseDown (s, { 10.0f, 12.0f });
    EXPECT_EQ (s.getSelectedIndex(), 1);
    EXPECT_FLOAT_EQ (sync.getValue(), 1.0f);
    EXPECT_EQ (recorder.begins(), 1);
    EXPECT_EQ (recorder.ends(), 1);
    EXPECT_TRUE (recorder.everyChangeInsideGesture());

    // undoAll reporting 1 shows that the click made a single undo step, and undoing it brings the
    // switch back to 0 through the attachment.
    EXPECT_EQ (product.undoAll(), 1);
    EXPECT_FLOAT_EQ (sync.getValue(), 0.0f);
    EXPECT_EQ (s.getSelectedIndex(), 0);
}

TEST_F (SegmentSwitchTest, AttachedSingleAndThreeSegmentSwitches)
{
    ControlsProduct product;
    auto& sync = product.param ("sync");

    {
        SegmentSwitch s (single, "Hold");
        mirel::SwitchAttachment attachment (s, sync, &product.undoManager);
        // A single-segment switch is unlit (-1) while the parameter is off, and lit at 0 when it
        // is on.
        EXPECT_EQ (s.getSelectedIndex(), -1);
        sync.setValueNotifyingHost (1.0f);
        EXPECT_EQ (s.getSelectedIndex(), 0); // lit when on
        test::mouseDown (s, { 5.0f, 5.0f });
        EXPECT_EQ (s.getSelectedIndex(), -1);
        EXPECT_FLOAT_EQ (sync.getValue(), 0.0f);
    }

    {
        SegmentSwitch s (three, "Speed");
        s.setBounds (0, 0, 90, 24);
        mirel::SwitchAttachment attachment (s, sync, &product.undoManager);
        // At 90 px wide, each of the three segments is 30 px; 45 px picks the second, which maps
        // to 1.0, and 80 px picks the third.
        test::mouseDown (s, { 45.0f, 12.0f });
        EXPECT_FLOAT_EQ (sync.getValue(), 1.0f);
        test::mouseDown (s, { 80.0f, 12.0f }); // segments from 2 on mean off
        EXPECT_FLOAT_EQ (sync.getValue(), 0.0f);
    }
}

TEST_F (SegmentSwitchTest, AccessibilityRolesAndStates)
{
    SegmentSwitch toggle (offOn, "Sync");
    // Two labels give a checkable toggle button; an accessibility press toggles it like a click.
    EXPECT_EQ (toggle.createAccessibilityHandler()->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_EQ (toggle.getTitle(), "Sync");
    EXPECT_TRUE (test::accessibilityState (toggle).isCheckable());
    EXPECT_FALSE (test::accessibilityState (toggle).isChecked());
    EXPECT_TRUE (test::accessibilityPress (toggle));
    EXPECT_EQ (toggle.getSelectedIndex(), 1);
    EXPECT_TRUE (test::accessibilityState (toggle).isChecked());

    SegmentSwitch speeds (three, "Speed");
    auto handler = speeds.createAccessibilityHandler();
    // Three labels give a combo box whose value is the lit label; a press advances from Slow to
    // Mid.
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Slow");
    EXPECT_TRUE (test::accessibilityPress (speeds));
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Mid");
}

TEST_F (SegmentSwitchTest, PaintsAtEveryScaleEnabledOrNot)
{
    SegmentSwitch s (three, "Speed");
    s.setBounds (0, 0, 120, 24);

    // Both states must paint some opaque pixels at every scale in test::paintScales.
    for (const bool enabled : { true, false })
    {
        s.setEnabled (enabled);
        for (const auto scale : test::paintScales)
            EXPECT_GT (test::countOpaquePixels (test::paintToImage (s, scale)), 0);
    }

    // The disabled switch looks exactly like the enabled one, with any segment lit.
    for (const auto lit : { 0, 2 })
        for (const auto scale : test::paintScales)
        {
            s.setEnabled (true);
            // Each comparison repaints the enabled state first, so the disabled image is checked
            // at the same index and scale.
            s.setSelectedIndex (lit);
            const auto enabledImage = test::paintToImage (s, scale);
            s.setEnabled (false);
            EXPECT_TRUE (test::sameImages (enabledImage, test::paintToImage (s, scale))) << lit << " at " << scale;
        }
}
