// The knob on a real window, driven by the X server's own pointer through xdotool: what the synthetic events of
// the other tests cannot show (the wheel delta a physical notch produces, the pointer that an unbounded drag
// hides and puts back, the global listener that closes the value box). Skipped without a display or xdotool.

#include "framework/ui/controls/Knob.h"
#include "tests/support/DisplayLock.h"

#include "tests/ui/ControlsFixture.h"
#include "tests/ui/ForeignClipboardOwner.h"

#include <cstdlib>

using namespace corvel;
using test::ControlsProduct;

namespace
{
bool canDriveThePointer()
{
    return std::getenv ("DISPLAY") != nullptr && juce::File ("/usr/bin/xdotool").existsAsFile();
}

/** Dispatches messages until the condition holds, or gives up after a generous bound. */
bool pumpUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 3000 && ! condition(); ++i)
        test::pumpMessagesFor (1);

    return condition();
}

bool xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

juce::StringArray at (juce::Point<int> p)
{
    return { "mousemove", juce::String (p.x), juce::String (p.y) };
}

/** A knob that also remembers the wheel deltas the window delivered. */
struct RecordingKnob final : Knob
{
    using Knob::Knob;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details) override
    {
        deltas.push_back (details.deltaY);
        Knob::mouseWheelMove (e, details);
    }

    std::vector<float> deltas;
};

class KnobWindowTest : public test::MirelTest
{
protected:
    void SetUp() override
    {
        if (! canDriveThePointer())
            GTEST_SKIP() << "needs a display and xdotool";

        // CTest runs test processes side by side; only one of them may own the pointer at a time.
        displayLock = std::make_unique<test::ScopedDisplayLock>();
        ASSERT_TRUE (displayLock->isHeld());

        window.setBounds (200, 200, 240, 160);
        window.addAndMakeVisible (*knob);
        window.addAndMakeVisible (elsewhere);
        knob->setBounds (20, 20, 80, 110);
        elsewhere.setBounds (140, 20, 80, 110);
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        test::pumpMessagesFor (100); // let the server map the window before the pointer goes there
    }

    void TearDown() override
    {
        if (canDriveThePointer())
            xdotool ({ "mouseup", "1" });

        knob.reset();
        window.removeFromDesktop();
        displayLock.reset();
    }

    juce::Point<int> onScreen (juce::Component& c, juce::Point<float> local)
    {
        return c.localPointToGlobal (local).roundToInt();
    }

    std::unique_ptr<test::ScopedDisplayLock> displayLock;
    ControlsProduct product;
    juce::Component window, elsewhere;
    std::unique_ptr<RecordingKnob> knob = std::make_unique<RecordingKnob> (product.param ("drive"),
                                                                            &product.undoManager, "Drive");
};
} // namespace

TEST_F (KnobWindowTest, OnePhysicalWheelNotchIsOneStep)
{
    ASSERT_TRUE (xdotool (at (onScreen (*knob, knob->getDialBounds().getCentre()))));

    ASSERT_TRUE (xdotool ({ "click", "4" }));
    ASSERT_TRUE (pumpUntil ([this] { return knob->deltas.size() == 1; }));
    EXPECT_FLOAT_EQ (knob->deltas[0], Knob::wheelNotchDelta());
    EXPECT_NEAR (product.plain ("drive"), 1.0f, 1.0e-4f); // one notch up: 1 dB

    ASSERT_TRUE (xdotool ({ "click", "5" }));
    ASSERT_TRUE (pumpUntil ([this] { return knob->deltas.size() == 2; }));
    EXPECT_FLOAT_EQ (knob->deltas[1], -Knob::wheelNotchDelta());
    EXPECT_NEAR (product.plain ("drive"), 0.0f, 1.0e-4f);

    RecordProperty ("wheelDeltaPerNotch", juce::String (knob->deltas[0], 7).toStdString());
}

TEST_F (KnobWindowTest, DragHidesThePointerAndPutsItBackOnTheDial)
{
    const auto centre = onScreen (*knob, knob->getDialBounds().getCentre());
    ASSERT_TRUE (xdotool (at (centre + juce::Point<int> (0, 20))));
    ASSERT_TRUE (xdotool ({ "mousedown", "1" }));

    for (int y = 15; y >= -45; y -= 5)
        ASSERT_TRUE (xdotool (at (centre + juce::Point<int> (4, y))));

    ASSERT_TRUE (pumpUntil ([this] { return knob->isDragging() && product.plain ("drive") > 1.0f; }));
    EXPECT_TRUE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());

    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    ASSERT_TRUE (pumpUntil ([this] { return ! knob->isDragging(); }));
    test::pumpMessagesFor (50);

    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());
    EXPECT_LE (juce::Desktop::getInstance().getMousePosition().getDistanceFrom (centre), 1);
    EXPECT_EQ (product.undoAll(), 1);
}

TEST_F (KnobWindowTest, KnobDestroyedMidDragLeavesUnboundedMode)
{
    const auto centre = onScreen (*knob, knob->getDialBounds().getCentre());
    ASSERT_TRUE (xdotool (at (centre)));
    ASSERT_TRUE (xdotool ({ "mousedown", "1" }));

    for (int y = -5; y >= -30; y -= 5)
        ASSERT_TRUE (xdotool (at (centre + juce::Point<int> (0, y))));

    ASSERT_TRUE (pumpUntil ([this] { return knob->isDragging(); }));
    ASSERT_TRUE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());

    // The owner replaces the knob while the button is still held (the Rate knob when Sync flips).
    knob.reset();
    EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());
    EXPECT_TRUE ((product.internalsForTests().openGestures == 0));

    ASSERT_TRUE (xdotool (at (centre + juce::Point<int> (0, -60))));
    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    test::pumpMessagesFor (50);
    EXPECT_EQ (product.undoAll(), 1);
}

TEST_F (KnobWindowTest, AClickElsewhereClosesTheValueBox)
{
    ASSERT_TRUE (test::pressKey (*knob, juce::KeyPress (juce::KeyPress::returnKey)));
    auto* box = knob->getTextBox();
    ASSERT_NE (box, nullptr);

    // A click inside the box keeps it open.
    ASSERT_TRUE (xdotool (at (onScreen (*box, box->getLocalBounds().toFloat().getCentre()))));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    test::pumpMessagesFor (100);
    EXPECT_EQ (knob->getTextBox(), box);

    ASSERT_TRUE (xdotool (at (onScreen (elsewhere, { 40.0f, 50.0f }))));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    EXPECT_TRUE (pumpUntil ([this] { return knob->getTextBox() == nullptr; }));
    EXPECT_EQ (product.undoAll(), 0);
}

// Ctrl+V typed on the keyboard reaches the value box through the window system: another program's ill-formed
// UTF-8 on the clipboard pastes nothing (the library's own paste takes it unchecked and corrupts the heap), its
// well-formed text pastes.
TEST_F (KnobWindowTest, CtrlVInTheValueBoxPastesOnlyWellFormedText)
{
    ASSERT_TRUE (test::pressKey (*knob, juce::KeyPress (juce::KeyPress::returnKey)));
    auto* box = knob->getTextBox();
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (xdotool (at (onScreen (*box, box->getLocalBounds().toFloat().getCentre()))));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    ASSERT_TRUE (pumpUntil ([box] { return box->hasKeyboardFocus (false); }));
    box->setText ({}, false);

    for (const auto* bytes : { "\300\20012", "Fran\200ais", "\xe0\xa2\x3e" })
    {
        const test::ForeignClipboardOwner owner ("CLIPBOARD", { { "UTF8_STRING", bytes } });
        ASSERT_TRUE (owner.ownsSelection());
        ASSERT_TRUE (xdotool ({ "key", "ctrl+v" }));
        test::pumpMessagesFor (300);
        EXPECT_EQ (box->getText(), juce::String()) << bytes;
    }

    const test::ForeignClipboardOwner owner ("CLIPBOARD", { { "UTF8_STRING", "7.5 dB" } });
    ASSERT_TRUE (xdotool ({ "key", "ctrl+v" }));
    EXPECT_TRUE (pumpUntil ([box] { return box->getText() == "7.5 dB"; })) << box->getText();
    EXPECT_EQ (knob->getTextBox(), box);
}
