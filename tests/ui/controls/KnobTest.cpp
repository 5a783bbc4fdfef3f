/*
 * Tests a parameter knob's input paths: dragging, the wheel, keys, modifier clicks, its context
 * menu, typed and pasted text, the value box and accessibility. Each path is checked by counting
 * gesture begins and ends and undo steps on a ControlsProduct parameter. Most cases sit in one
 * table, and each row runs against a fresh product and knob so no row inherits another's value,
 * undo history or open box. The helpers build every input around the fixed point downAt, and the
 * drag helpers always finish with a mouse-up. Separate tests cover teardown mid-drag, the box's
 * delayed dismiss, gliding, layout per skin, the clipboard and selection contrast.
 */
#include "framework/ui/controls/Knob.h"
#include "framework/ui/look/LookAndFeel.h"

#include "tests/support/DisplayLock.h"
#include "tests/ui/ControlsFixture.h"

#include <functional>

using namespace corvel;
using test::ControlsProduct;
using test::GestureRecorder;

namespace
{
using Mods = juce::ModifierKeys;
const Mods shift { Mods::shiftModifier };
const Mods ctrl { Mods::ctrlModifier };
const Mods alt { Mods::altModifier };

// A point inside the 80 x 110 bounds the tests give the knob.
constexpr juce::Point<float> downAt { 40.0f, 60.0f };

/** A drag from downAt through the given offsets, each with its modifiers, then the release. */
void drag (Knob& knob, std::initializer_list<std::pair<juce::Point<float>, Mods>> steps, Mods downMods = {})
{
    // Mouse-up goes back to the press point, so the release itself adds no movement.
    test::mouseDown (knob, downAt, downMods);

    // Each offset is measured from downAt rather than from the previous step. Giving each step its
    // own modifiers lets a row press or release Shift mid-drag.
    for (const auto& [offset, mods] : steps)
        knob.mouseDrag (test::dragEventAt (knob, downAt, downAt + offset, mods));

    knob.mouseUp (test::dragEventAt (knob, downAt, downAt));
}

void drag (Knob& knob, juce::Point<float> offset, Mods mods = {})
{
    // The first 3 px start the drag; the measured movement begins there.
    const auto start = offset.y < 0.0f ? juce::Point<float> (0.0f, -3.0f) : juce::Point<float> (3.0f, 0.0f);
    // For example, an offset of (0, -110) drags to (0, -3) and then to (0, -113). The knob
    // measures from the -3 point, so exactly 110 px count.
    drag (knob, { { start, mods }, { start + offset, mods } });
}

void wheelNotches (Knob& knob, float notches, Mods mods = {})
{
    // Scaling by the knob's own notch delta makes 0.4 notches exactly four tenths of one notch.
    test::wheel (knob, downAt, notches * Knob::wheelNotchDelta(), mods);
}

bool press (Knob& knob, int keyCode, Mods mods = {})
{
    // Returns whether the knob used the key.
    return test::pressKey (knob, juce::KeyPress (keyCode, mods, 0));
}

void typeAndCommit (Knob& knob, const juce::String& text)
{
    // Return opens the box. If no box opens, the ASSERT leaves only this helper, and the calling
    // row goes on to its checks.
    test::pressKey (knob, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_NE (knob.getTextBox(), nullptr);
    knob.getTextBox()->setText (text, false);
    knob.getTextBox()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Runs the work the commit posted, before the caller reads the value.
    test::pumpPendingMessages();
}

// gestures counts begin/end pairs, and undoSteps may be fewer. For example, End at the end is one
// gesture with no step.
struct InteractionCase
{
    const char* what;
    const char* id;
    float startPlain;
    std::function<void (Knob&)> action;
    int gestures; // begin and end each
    int undoSteps;
    float expectedPlain;
};

// For drive, 220 px of vertical drag cover the whole range: 110 px move 12 of 24. Shift makes the
// drag ten times finer, so 220 px move 2.4. Up adds 2% of the range (0.48), Shift+Right adds 0.5%
// (0.12), and Page Down removes 10% (12 to 9.6). Mix resets to 100 by its own default.
const std::vector<InteractionCase> interactionCases {
    // Dragging: one gesture from its start to mouse-up.
    { "2 px after a click change nothing", "drive", 6.0f,
      [] (Knob& k) { drag (k, { { { 0.0f, -2.0f }, {} } }); }, 0, 0, 6.0f },
    { "110 px up move half the range", "drive", 0.0f, [] (Knob& k) { drag (k, { 0.0f, -110.0f }); }, 1, 1, 12.0f },
    { "880 px right cover the range", "drive", 0.0f, [] (Knob& k) { drag (k, { 880.0f, 0.0f }); }, 1, 1, 24.0f },
    { "with Shift 220 px up move a tenth", "drive", 0.0f, [] (Knob& k) { drag (k, { 0.0f, -220.0f }, shift); }, 1,
      1, 2.4f },
    { "Shift pressed and released mid-drag never jumps", "drive", 0.0f,
      [] (Knob& k)
      {
          // 44 px unshifted add 0.2. Shift at -47 rebases, so the next 22 px count ten times finer
          // for 0.01. Releasing Shift at -69 rebases again, and 44 more px add 0.2, for 0.41 of
          // the range in total.
          drag (k, { { { 0.0f, -3.0f }, {} },
                     { { 0.0f, -47.0f }, {} },       // +0.2
                     { { 0.0f, -47.0f }, shift },    // rebase, no jump
                     { { 0.0f, -69.0f }, shift },    // +0.01
                     { { 0.0f, -69.0f }, {} },       // rebase, no jump
                     { { 0.0f, -113.0f }, {} } });   // +0.2
      },
      1, 1, 0.41f * 24.0f },
    { "a double-click arms no drag", "drive", 6.0f,
      [] (Knob& k)
      {
          // A click count of 2 is a double-click, so the 40 px move must change nothing.
          // hideTextEntry closes any box the double-click opened.
          const auto e = test::mouseEventAt (k, downAt, Mods (Mods::leftButtonModifier), 2);
          k.mouseDown (e);
          k.mouseDrag (test::dragEventAt (k, downAt, downAt + juce::Point<float> (0.0f, -40.0f)));
          k.mouseUp (e);
          k.hideTextEntry();
      },
      0, 0, 6.0f },

    // Reset by modifier-click and the menu.
    { "Ctrl-click resets", "drive", 12.0f, [] (Knob& k) { test::click (k, ctrl); }, 1, 1, 0.0f },
    { "Alt-click resets and drags nothing", "drive", 12.0f,
      [] (Knob& k) { drag (k, { { { 0.0f, -60.0f }, alt } }, alt); }, 1, 1, 0.0f },
    { "Ctrl-double-click resets twice and opens no box", "drive", 12.0f,
      [] (Knob& k)
      {
          // The first Ctrl-click resets 12 to 0. The second finds 0 already, so it makes a gesture
          // but no undo step.
          for (const int clicks : { 1, 2 })
          {
              const auto e = test::mouseEventAt (k, downAt, ctrl.withFlags (Mods::leftButtonModifier), clicks);
              k.mouseDown (e);
              if (clicks == 2)
                  k.mouseDoubleClick (e);
              k.mouseUp (e);
          }
          EXPECT_EQ (k.getTextBox(), nullptr);
      },
      2, 1, 0.0f },
    { "menu: enter value opens the box only", "drive", 6.0f,
      [] (Knob& k)
      {
          // Choosing Enter value opens the box without starting a gesture.
          k.menuItemChosen (Knob::enterValueItem);
          EXPECT_NE (k.getTextBox(), nullptr);
          k.hideTextEntry();
      },
      0, 0, 6.0f },
    { "menu: reset", "mix", 20.0f, [] (Knob& k) { k.menuItemChosen (Knob::resetItem); }, 1, 1, 100.0f },
    { "menu: reset to the owner's default", "mix", 20.0f,
      [] (Knob& k)
      {
          // The owner's default of 50 replaces mix's own reset value of 100.
          k.defaultValue = [] { return 50.0f; };
          k.menuItemChosen (Knob::resetItem);
      },
      1, 1, 50.0f },

    // Keys, each one complete gesture.
    { "Up", "drive", 0.0f, [] (Knob& k) { press (k, juce::KeyPress::upKey); }, 1, 1, 0.48f },
    { "Shift+Right", "drive", 0.0f, [] (Knob& k) { press (k, juce::KeyPress::rightKey, shift); }, 1, 1, 0.12f },
    { "Page Down", "drive", 12.0f, [] (Knob& k) { press (k, juce::KeyPress::pageDownKey); }, 1, 1, 9.6f },
    { "Home", "mix", 50.0f, [] (Knob& k) { press (k, juce::KeyPress::homeKey); }, 1, 1, 0.0f },
    { "End", "drive", 3.0f, [] (Knob& k) { press (k, juce::KeyPress::endKey); }, 1, 1, 24.0f },
    { "End at the end is a gesture without a step", "mix", 100.0f,
      [] (Knob& k) { press (k, juce::KeyPress::endKey); }, 1, 0, 100.0f },
    { "Delete resets", "drive", 12.0f, [] (Knob& k) { press (k, juce::KeyPress::deleteKey); }, 1, 1, 0.0f },
    { "Backspace resets", "mix", 0.0f, [] (Knob& k) { press (k, juce::KeyPress::backspaceKey); }, 1, 1, 100.0f },
    { "Return opens the box only", "drive", 6.0f,
      [] (Knob& k)
      {
          press (k, juce::KeyPress::returnKey);
          EXPECT_NE (k.getTextBox(), nullptr);
          k.hideTextEntry();
      },
      0, 0, 6.0f },

    // Wheel: one gesture per event, however many notches it carries.
    { "three notches in one event", "mix", 50.0f, [] (Knob& k) { wheelNotches (k, 3.0f); }, 1, 1, 65.0f },
    { "fractions of a notch add up", "drive", 0.0f,
      [] (Knob& k)
      {
          // 0.4 × 3 = 1.2 notches. Only the third event completes a whole notch, so there is one
          // gesture moving drive by 1.0. For cutoff, 632.455 ≈ 20 · 1000^0.5, so one notch gives
          // the exponent 0.54 and a Shift notch gives 0.505.
          for (int i = 0; i < 3; ++i)
              wheelNotches (k, 0.4f);
      },
      1, 1, 1.0f },
    { "a change of direction drops the carried fraction", "drive", 6.0f,
      [] (Knob& k)
      {
          // The reversal drops the carried 0.6 and the next reversal drops the -0.6, so no event
          // ever completes a notch.
          wheelNotches (k, 0.6f);
          wheelNotches (k, -0.6f);
          wheelNotches (k, 0.6f);
      },
      0, 0, 6.0f },
    { "reversed wheel goes the other way", "drive", 6.0f,
      [] (Knob& k) { test::wheel (k, downAt, Knob::wheelNotchDelta(), {}, true); }, 1, 1, 5.0f },
    { "a frequency without a grid steps 0.04", "cutoff", 632.455f, [] (Knob& k) { wheelNotches (k, 1.0f); }, 1, 1,
      20.0f * std::pow (1000.0f, 0.54f) },
    { "... and 0.005 with Shift", "cutoff", 632.455f, [] (Knob& k) { wheelNotches (k, 1.0f, shift); }, 1, 1,
      20.0f * std::pow (1000.0f, 0.505f) },
    { "a choice steps to the next choice", "type", 1.0f, [] (Knob& k) { wheelNotches (k, 1.0f); }, 1, 1, 2.0f },
    { "a choice stops at its last choice", "type", 3.0f, [] (Knob& k) { wheelNotches (k, 2.0f); }, 0, 0, 3.0f },

    // Typed and pasted values: texts that name no value are refused.
    { "typed number with unit", "drive", 0.0f, [] (Knob& k) { EXPECT_TRUE (k.setValueFromText (" 6,5 dB ")); }, 1,
      1, 6.5f },
    { "typed word without a digit on a number", "drive", 3.0f,
      [] (Knob& k) { EXPECT_FALSE (k.setValueFromText ("loud")); }, 0, 0, 3.0f },
    { "typed infinity parses to nothing and is refused", "drive", 3.0f,
      [] (Knob& k) { EXPECT_FALSE (k.setValueFromText ("inf")); }, 0, 0, 3.0f },
    { "empty text", "drive", 3.0f, [] (Knob& k) { EXPECT_FALSE (k.setValueFromText ("   ")); }, 0, 0, 3.0f },
    { "a choice by name, any case", "type", 0.0f, [] (Knob& k) { EXPECT_TRUE (k.setValueFromText ("notch ")); },
      1, 1, 3.0f },
    { "a choice by an unknown name", "type", 2.0f, [] (Knob& k) { EXPECT_FALSE (k.setValueFromText ("Comb")); }, 0,
      0, 2.0f },
    { "a choice by a number", "type", 2.0f, [] (Knob& k) { EXPECT_FALSE (k.setValueFromText ("1")); }, 0, 0, 2.0f },
    { "a bool by its own word", "sync", 0.0f, [] (Knob& k) { EXPECT_TRUE (k.setValueFromText ("on")); }, 1, 1,
      1.0f },
    { "a bool by a number", "sync", 1.0f, [] (Knob& k) { EXPECT_TRUE (k.setValueFromText ("0")); }, 1, 1, 0.0f },
    { "a bool by another word", "sync", 1.0f, [] (Knob& k) { EXPECT_FALSE (k.setValueFromText ("maybe")); }, 0, 0,
      1.0f },
    { "typed into the box and committed", "drive", 0.0f, [] (Knob& k) { typeAndCommit (k, "9 dB"); }, 1, 1, 9.0f },
    { "a refused text closes the box", "drive", 3.0f,
      [] (Knob& k)
      {
          // The refused text leaves drive at 3 and still closes the box.
          typeAndCommit (k, "abc");
          EXPECT_EQ (k.getTextBox(), nullptr);
      },
      0, 0, 3.0f },

    // Accessibility.
    { "accessibility value", "drive", 0.0f,
      [] (Knob& k) { k.createAccessibilityHandler()->getValueInterface()->setValue (0.25); }, 1, 1, 6.0f },
    { "accessibility text with the box's checks", "type", 1.0f,
      [] (Knob& k)
      {
          // "Comb" is refused without a gesture. Only "band-pass" (index 2) makes one.
          auto handler = k.createAccessibilityHandler();
          handler->getValueInterface()->setValueAsString ("Comb");
          handler->getValueInterface()->setValueAsString ("band-pass");
      },
      1, 1, 2.0f },

    // A disabled knob does nothing.
    { "disabled: keys, wheel, drag, text", "drive", 6.0f,
      [] (Knob& k)
      {
          // Once disabled, the key is unused and the wheel, drag and text change nothing.
          k.setEnabled (false);
          EXPECT_FALSE (press (k, juce::KeyPress::upKey));
          wheelNotches (k, 3.0f);
          drag (k, { 0.0f, -50.0f });
          EXPECT_FALSE (k.setValueFromText ("3"));
      },
      0, 0, 6.0f },
};

class KnobTest : public test::MirelTest
{
};
} // namespace

TEST_F (KnobTest, InteractionTableMakesExactGesturesAndUndoSteps)
{
    for (const auto& c : interactionCases)
    {
        // A fresh product and knob per row keep undo history and open boxes from leaking between
        // rows.
        ControlsProduct product;
        auto& p = product.param (c.id);
        product.setStart (c.id, c.startPlain);

        Knob knob (p, &product.undoManager, p.getName (32));
        knob.setBounds (0, 0, 80, 110);
        GestureRecorder recorder (p);

        c.action (knob);

        EXPECT_EQ (recorder.begins(), c.gestures) << c.what;
        EXPECT_EQ (recorder.ends(), c.gestures) << c.what;
        // Every value change fell between a begin and its end.
        EXPECT_TRUE (recorder.everyChangeInsideGesture()) << c.what;
        EXPECT_NEAR (product.plain (c.id), c.expectedPlain, 0.01f) << c.what;
        EXPECT_FALSE (knob.isDragging()) << c.what;
        // The product itself counts no gesture left open.
        EXPECT_TRUE ((product.internalsForTests().openGestures == 0)) << c.what;

        // undoAll returns the number of steps undone. Returning to the start value then proves
        // those steps covered the whole change.
        EXPECT_EQ (product.undoAll(), c.undoSteps) << c.what;
        EXPECT_NEAR (product.plain (c.id), c.startPlain, 0.01f) << c.what << " (after undo)";
    }
}

TEST_F (KnobTest, DragStartsWhereTheValueIsAndFollowsWithoutLag)
{
    ControlsProduct product;
    auto& drive = product.param ("drive");
    Knob knob (drive, &product.undoManager, "Drive");
    knob.setBounds (0, 0, 80, 110);
    GestureRecorder recorder (drive);

    test::mouseDown (knob, downAt);
    knob.mouseDrag (test::dragEventAt (knob, downAt, downAt + juce::Point<float> (0.0f, -3.0f)));
    EXPECT_TRUE (knob.isDragging());
    EXPECT_EQ (recorder.begins(), 1);
    EXPECT_EQ (recorder.values(), 0); // the 3 px that start the drag move nothing

    knob.mouseDrag (test::dragEventAt (knob, downAt, downAt + juce::Point<float> (0.0f, -25.0f)));
    // 22 px past the 3 px start is 22 / 220 = 0.1 of the range.
    EXPECT_NEAR (knob.getShownValue(), 0.1f, 1.0e-4f);
    // While dragging, the animated value equals the shown value, with no glide behind the pointer.
    EXPECT_FLOAT_EQ (knob.getAnimatedValue().current, knob.getShownValue());
    // The press animation aims at 1 while held and at 0 after release.
    EXPECT_FLOAT_EQ (knob.getPress().target, 1.0f);

    knob.mouseUp (test::dragEventAt (knob, downAt, downAt));
    EXPECT_EQ (recorder.ends(), 1);
    EXPECT_FLOAT_EQ (knob.getPress().target, 0.0f);
}

TEST_F (KnobTest, DestroyedOrDisabledMidDragEndsTheGesture)
{
    // Destroying the knob and disabling it must each end the open gesture exactly once.
    for (const bool destroy : { true, false })
    {
        ControlsProduct product;
        auto& drive = product.param ("drive");
        GestureRecorder recorder (drive);
        auto knob = std::make_unique<Knob> (drive, &product.undoManager, "Drive");
        knob->setBounds (0, 0, 80, 110);

        test::mouseDown (*knob, downAt);
        knob->mouseDrag (test::dragEventAt (*knob, downAt, downAt + juce::Point<float> (0.0f, -3.0f)));
        // 44 px past the start move drive by 0.2 before the knob goes away.
        knob->mouseDrag (test::dragEventAt (*knob, downAt, downAt + juce::Point<float> (0.0f, -47.0f)));
        ASSERT_EQ (recorder.begins(), 1);

        if (destroy)
        {
            knob.reset();
        }
        else
        {
            knob->setEnabled (false);
            EXPECT_FALSE (knob->isDragging());
            EXPECT_FLOAT_EQ (knob->getPress().target, 0.0f);

            // The release that follows must not end the gesture a second time.
            knob->mouseUp (test::dragEventAt (*knob, downAt, downAt));
        }

        EXPECT_EQ (recorder.ends(), 1) << destroy;
        EXPECT_TRUE (recorder.everyChangeInsideGesture()) << destroy;
        EXPECT_TRUE ((product.internalsForTests().openGestures == 0)) << destroy;
        // Unbounded mouse movement must also be turned off again.
        EXPECT_FALSE (juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled());

        // Host automation after the cut-off drag is no longer recorded: one step, which undoes the drag.
        drive.setValueNotifyingHost (0.9f);
        EXPECT_EQ (product.undoAll(), 1) << destroy;
        EXPECT_NEAR (product.plain ("drive"), 0.0f, 0.01f) << destroy;
    }
}

TEST_F (KnobTest, ValueBoxClosesThroughItsOwnGenerationOnly)
{
    ControlsProduct product;
    auto& drive = product.param ("drive");
    Knob knob (drive, &product.undoManager, "Drive");
    knob.setBounds (0, 0, 80, 110);
    GestureRecorder recorder (drive);

    // A double-click opens the box over the value well, showing the parameter's text selected.
    const auto e = test::mouseEventAt (knob, downAt, Mods (Mods::leftButtonModifier), 2);
    knob.mouseDown (e);
    knob.mouseDoubleClick (e);
    auto* box = knob.getTextBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "0.0 dB");
    EXPECT_EQ (box->getHighlightedText(), "0.0 dB");
    // The box spans the knob's full 80 px width in the bottom 20 px of its 110 px height.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 91, 80, 20));
    EXPECT_EQ (box->getParentComponent(), &knob);

    // Escape posts a dismiss; the box stays open until the message runs, so its callback can return.
    box->onEscapeKey();
    // Right after Escape the box is still the same object, because the close is only posted.
    EXPECT_EQ (knob.getTextBox(), box);

    // The box is closed and a new one opened before that late dismiss arrives: the new one stays.
    knob.hideTextEntry();
    // A second box opens before the first box's dismiss runs. Pumping then delivers that old
    // dismiss, which must leave the second box open.
    press (knob, juce::KeyPress::returnKey);
    auto* second = knob.getTextBox();
    ASSERT_NE (second, nullptr);
    test::pumpPendingMessages();
    EXPECT_EQ (knob.getTextBox(), second);

    // Its own Escape closes it, without touching the parameter.
    second->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    test::pumpPendingMessages();
    EXPECT_EQ (knob.getTextBox(), nullptr);
    // Closing by Escape recorded nothing on the parameter.
    EXPECT_EQ (recorder.events.size(), 0u);

    // Disabling closes an open box at once.
    press (knob, juce::KeyPress::returnKey);
    // Disabling closes the box at once, with no pump needed.
    knob.setEnabled (false);
    EXPECT_EQ (knob.getTextBox(), nullptr);
}

TEST_F (KnobTest, DismissAfterTheKnobIsGoneDoesNothing)
{
    ControlsProduct product;
    auto knob = std::make_unique<Knob> (product.param ("drive"), &product.undoManager, "Drive");
    knob->setBounds (0, 0, 80, 110);
    press (*knob, juce::KeyPress::returnKey);
    knob->getTextBox()->onEscapeKey();
    knob.reset();
    // Passes if the dismiss queued by Escape, delivered after the knob is destroyed, does nothing.
    test::pumpPendingMessages();
}

TEST_F (KnobTest, WheelOverDisabledKnobScrollsTheParent)
{
    struct Parent final : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;

    ControlsProduct product;
    Knob knob (product.param ("drive"), &product.undoManager, "Drive");
    parent.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 80, 110);

    wheelNotches (knob, 1.0f);
    // An enabled knob uses the wheel itself, and the parent sees nothing.
    EXPECT_EQ (parent.wheels, 0);

    knob.setEnabled (false);
    wheelNotches (knob, 1.0f);
    // A disabled knob passes the wheel event up to its parent.
    EXPECT_EQ (parent.wheels, 1);
}

TEST_F (KnobTest, FollowsTheParameterAndGlides)
{
    ControlsProduct product;
    auto& mix = product.param ("mix");
    // The value is set before the knob exists, so the knob starts from 0.25 with no glide.
    mix.setValueNotifyingHost (0.25f);
    Knob knob (mix, &product.undoManager, "Mix");

    // A new knob shows its value at once.
    EXPECT_FLOAT_EQ (knob.getAnimatedValue().current, 0.25f);

    mix.setValueNotifyingHost (0.75f);
    EXPECT_FLOAT_EQ (knob.getShownValue(), 0.75f);
    // The shown value jumps to 0.75 at once, but the animation stays at 0.25 until frames run.
    EXPECT_FLOAT_EQ (knob.getAnimatedValue().current, 0.25f);

    knob.advanceFrame (1.0);
    // Two frames 45 ms apart move the animation part of the way, so it ends strictly between 0.25
    // and 0.75.
    knob.advanceFrame (1.0 + 0.045);
    EXPECT_GT (knob.getAnimatedValue().current, 0.25f);
    EXPECT_LT (knob.getAnimatedValue().current, 0.75f);

    // An empty replacement falls back to the parameter's own text.
    knob.valueText = [] { return juce::String(); };
    EXPECT_EQ (knob.getValueText(), "75%");
    knob.valueText = [] { return juce::String ("three quarters"); };
    EXPECT_EQ (knob.getValueText(), "three quarters");
}

TEST_F (KnobTest, MenuNamesTheParameterAndItsItems)
{
    ControlsProduct product;
    Knob knob (product.param ("drive"), &product.undoManager, "Drive");

    juce::StringArray texts;
    const auto menu = knob.createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);

    // The header names the parameter, and the empty text is the separator between the reset and
    // clipboard groups.
    EXPECT_EQ (texts, juce::StringArray ({ "Drive", "Reset to default", "Enter value...", "", "Copy value",
                                           "Paste value" }));

    knob.defaultValue = [] { return 3.0f; };
    const auto withOwnDefault = knob.createMenu();
    juce::PopupMenu::MenuItemIterator it (withOwnDefault);
    it.next();
    // The second item is Reset, renamed once the owner supplies its own default.
    it.next();
    EXPECT_EQ (it.getItem().text, "Reset");
}

//==============================================================================
struct GeometryCase
{
    Skin skin;
    int width, height;
    bool compact;
    juce::Rectangle<float> dial;
    juce::Rectangle<int> caption, value;
};

// In the compact row, the dial and caption are empty and the value takes the whole bounds.
const GeometryCase geometryCases[] {
    { Skin::mirel, 80, 110, false, { 8.0f, 19.5f, 64.0f, 64.0f }, { 0, 0, 80, 16 }, { 11, 91, 58, 19 } },
    { Skin::mirel, 60, 86, false, { 6.5f, 16.0f, 47.0f, 47.0f }, { 0, 0, 60, 16 }, { 2, 67, 56, 19 } },
    { Skin::mirel, 60, 24, true, {}, {}, { 0, 0, 60, 24 } },
    { Skin::studio, 80, 110, false, { 3.0f, 0.0f, 74.0f, 74.0f }, { 0, 74, 80, 17 }, { 0, 91, 80, 17 } },
    { Skin::instrument, 80, 110, false, { 5.0f, 0.0f, 70.0f, 70.0f }, { 0, 74, 80, 17 }, { 0, 91, 80, 17 } },
};

TEST_F (KnobTest, GeometryPerSkin)
{
    ControlsProduct product;

    for (const auto& c : geometryCases)
    {
        Accent accent;
        // The skin is applied before the knob is built, so its layout uses that skin's theme.
        applySkin (c.skin, accent);

        Knob knob (product.param ("drive"), &product.undoManager, "Drive");
        knob.compact = c.compact;
        knob.setBounds (0, 0, c.width, c.height);

        EXPECT_EQ (knob.getDialBounds(), c.dial) << c.width << "x" << c.height;
        EXPECT_EQ (knob.getCaptionBounds(), c.caption) << c.width << "x" << c.height;
        EXPECT_EQ (knob.getValueBounds(), c.value) << c.width << "x" << c.height;

        // Every face paints at every scale, enabled and disabled.
        for (const bool enabled : { true, false })
        {
            knob.setEnabled (enabled);
            for (const auto scale : test::paintScales)
                EXPECT_GT (test::countOpaquePixels (test::paintToImage (knob, scale)), 0);
        }
    }
}

//==============================================================================
struct ClipboardCase
{
    const char* text;
    bool holdsNumber;
};

// A 30-character number is refused and a 23-character one accepted. Empty text and words hold no
// number.
constexpr ClipboardCase clipboardCases[] {
    { "  -6.0 dB  ", true },
    { "loud", false },
    { "123456789012345678901234567890", false }, // a number of 30 characters
    { "12345678901234567890123", true },          // 23 characters
    { "", false },
};

TEST_F (KnobTest, ClipboardCopyAndPaste)
{
    // The system clipboard lives on the X server, shared by every process on the display.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";

    // Holds the lock so that other processes sharing the display's clipboard do not interleave
    // with these copies.
    const test::ScopedDisplayLock displayLock;

    ControlsProduct product;
    auto& drive = product.param ("drive");
    Knob knob (drive, &product.undoManager, "Drive");
    GestureRecorder recorder (drive);

    // Reports whether the paste item is enabled, or false if the menu has no paste item.
    const auto pasteEnabled = [&knob]
    {
        const auto menu = knob.createMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == Knob::pasteValueItem)
                return it.getItem().isEnabled;
        return false;
    };

    for (const auto& c : clipboardCases)
    {
        // The last row leaves the empty text on the clipboard.
        juce::SystemClipboard::copyTextToClipboard (c.text);
        EXPECT_EQ (clipboardHoldsNumber(), c.holdsNumber) << c.text;
        EXPECT_EQ (pasteEnabled(), c.holdsNumber) << c.text;
    }

    // A paste chosen after the clipboard lost its number does nothing.
    knob.menuItemChosen (Knob::pasteValueItem);
    // With only empty text on the clipboard, choosing paste starts no gesture.
    EXPECT_EQ (recorder.begins(), 0);

    juce::SystemClipboard::copyTextToClipboard (" 7.5 dB ");
    knob.menuItemChosen (Knob::pasteValueItem);
    // The spaces and unit are stripped, and the pasted value arrives in one gesture.
    EXPECT_NEAR (product.plain ("drive"), 7.5f, 1.0e-4f);
    EXPECT_EQ (recorder.begins(), 1);

    // Copy puts the parameter's own text, not the owner's replacement.
    knob.valueText = [] { return juce::String ("seven and a half"); };
    knob.menuItemChosen (Knob::copyValueItem);
    // Copy uses the parameter's text even though valueText returns a replacement.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "7.5 dB");
    // undoAll returns 1, the paste alone, so copying added no undo step.
    EXPECT_EQ (product.undoAll(), 1);
}

TEST_F (KnobTest, ValueBoxSelectionReadsInEverySkinWithTheCaretAtTheEnd)
{
    for (const auto skin : { Skin::mirel, Skin::studio, Skin::instrument })
    {
        Accent accent;
        applySkin (skin, accent);
        LookAndFeel lf;
        // Each skin gets its own look-and-feel, coloured from the theme just applied.
        lf.applyThemeColours();

        ControlsProduct product;
        Knob knob (product.param ("cutoff"), &product.undoManager, "Cutoff");
        knob.setLookAndFeel (&lf);
        knob.setBounds (0, 0, 80, 110);
        press (knob, juce::KeyPress::returnKey);

        auto* box = knob.getTextBox();
        ASSERT_NE (box, nullptr);
        const auto all = juce::Range<int> (0, box->getTotalNumChars());
        // More than 2 characters, so a full selection differs clearly from a caret.
        ASSERT_GT (all.getLength(), 2);
        EXPECT_EQ (box->getHighlightedRegion(), all) << (int) skin << ": typing replaces the value";
        EXPECT_EQ (box->getCaretPosition(), all.getEnd()) << (int) skin << ": the caret waits after the text";

        constexpr float scale = 2.0f;
        // Text bounds in the box's coordinates, moved by the box's position into the knob's
        // coordinates.
        const auto highlight = box->getTextBounds (all).getBounds() + box->getPosition();
        const auto image = test::paintToImage (knob, scale);
        // Scaled by 2 into image pixels, the selected text must reach a contrast ratio of at least
        // 4.5 against its highlight.
        EXPECT_GE (test::selectedTextContrast (image, (highlight.toFloat() * scale).toNearestInt()), 4.5) << (int) skin;

        // Detaches the look-and-feel before this pass's objects go out of scope.
        knob.setLookAndFeel (nullptr);
    }
}
