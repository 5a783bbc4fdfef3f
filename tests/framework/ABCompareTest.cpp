/*
 * Tests the product's A/B compare: switching slots with select, copying the active settings into
 * the other slot with copyToOther, and clamping slot numbers. It also covers saving and restoring
 * both slots through the state blob, and how switches and copies interact with undo and redo. Each
 * test gets a fresh TestProduct and reads or writes its gain parameter in decibels through the
 * fixture's helpers.
 */
#include "support/TemporaryHome.h"
#include "support/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
using corvel::test::TestProduct;

struct ABCompareTest : ::testing::Test
{
    corvel::test::ScopedTemporaryHome home { "ab-home" };
    juce::ScopedJuceInitialiser_GUI juce;
    TestProduct processor;

    // Converts the normalised value to decibels; the overload lets a test read a second, restored
    // processor.
    float gain (TestProduct& p) { return p.parameters.getParameter ("gain")->convertFrom0to1 (p.parameters.getParameter ("gain")->getValue()); }
    float gain() { return gain (processor); }

    // Wraps each change in a begin and end gesture, as a host edit does; the undo tests treat each
    // call as one undo step.
    void setGain (float decibels)
    {
        auto* parameter = processor.parameters.getParameter ("gain");
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (decibels));
        parameter->endChangeGesture();
    }
};

TEST_F (ABCompareTest, FirstSwitchGivesBACopyOfAAndOneUndoStep)
{
    setGain (3.0f);
    // With the history cleared, the switch is the only step, so its description is the latest one.
    processor.undoManager.clearUndoHistory();

    processor.abCompare.select (1);

    EXPECT_EQ (processor.abCompare.getActive(), 1);
    EXPECT_FLOAT_EQ (gain(), 3.0f);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "A/B switch");
}

TEST_F (ABCompareTest, EachSlotKeepsItsOwnSettings)
{
    setGain (3.0f);
    processor.abCompare.select (1);
    setGain (-6.0f);

    processor.abCompare.select (0);
    EXPECT_FLOAT_EQ (gain(), 3.0f);

    processor.abCompare.select (1);
    EXPECT_FLOAT_EQ (gain(), -6.0f);
}

TEST_F (ABCompareTest, CopyToOtherFillsTheInactiveSlotWithoutChangingParameters)
{
    setGain (5.0f);
    processor.undoManager.clearUndoHistory();
    processor.abCompare.copyToOther();
    // Copying records no undo step.
    EXPECT_FALSE (processor.undoManager.canUndo());

    // The edit after the copy touches only A, so switching to B shows the copied 5 dB.
    setGain (-1.0f);
    processor.abCompare.select (1);
    EXPECT_FLOAT_EQ (gain(), 5.0f);
}

TEST_F (ABCompareTest, OutOfRangeSlotsAreClamped)
{
    processor.abCompare.select (5);
    // 5 clamps to the last slot, 1, and -2 clamps to the first, 0.
    EXPECT_EQ (processor.abCompare.getActive(), 1);
    processor.abCompare.select (-2);
    EXPECT_EQ (processor.abCompare.getActive(), 0);
}

TEST_F (ABCompareTest, SavedStateCarriesTheInactiveSlot)
{
    setGain (2.0f);
    processor.abCompare.copyToOther();

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    const auto* node = xml->getChildByName ("AB_COMPARE");
    ASSERT_NE (node, nullptr);
    // The compare node must be the last child of the state. It stores only the inactive slot, here
    // B, as a single SNAPSHOT whose gain is 2.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1), node);
    EXPECT_EQ (node->getIntAttribute ("active", -1), 0);
    ASSERT_EQ (node->getNumChildElements(), 1);
    EXPECT_TRUE (node->getChildElement (0)->hasTagName ("SNAPSHOT"));
    EXPECT_DOUBLE_EQ (node->getChildElement (0)->getChildByAttribute ("id", "gain")->getDoubleAttribute ("value"), 2.0);
}

TEST_F (ABCompareTest, ReloadWithBActiveRestoresBothSlots)
{
    setGain (3.0f);
    processor.abCompare.select (1);
    setGain (-6.0f);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // The restored processor loads the active slot's values into its parameters and keeps the
    // other slot ready for switching.
    TestProduct restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (restored.abCompare.getActive(), 1);
    EXPECT_FLOAT_EQ (gain (restored), -6.0f);

    restored.abCompare.select (0);
    EXPECT_FLOAT_EQ (gain (restored), 3.0f);
    restored.abCompare.select (1);
    EXPECT_FLOAT_EQ (gain (restored), -6.0f);
}

TEST_F (ABCompareTest, UndoAndRedoAcrossASwitchKeepBothSlots)
{
    setGain (3.0f);
    processor.abCompare.select (1);
    setGain (-6.0f);
    processor.abCompare.select (0);
    ASSERT_FLOAT_EQ (gain(), 3.0f);

    // Undoing the switch gives back B's settings with B active...
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (processor.abCompare.getActive(), 1);
    EXPECT_FLOAT_EQ (gain(), -6.0f);

    // ...and redoing it returns to A as it was.
    ASSERT_TRUE (processor.undoManager.redo());
    EXPECT_EQ (processor.abCompare.getActive(), 0);
    EXPECT_FLOAT_EQ (gain(), 3.0f);

    // Undoing again and then switching both ways shows that neither slot lost its settings through
    // the undo and redo.
    ASSERT_TRUE (processor.undoManager.undo());
    processor.abCompare.select (0);
    EXPECT_FLOAT_EQ (gain(), 3.0f);
    processor.abCompare.select (1);
    EXPECT_FLOAT_EQ (gain(), -6.0f);
}
TEST_F (ABCompareTest, UndoingASwitchKeepsWhatALaterCopyPutInASlot)
{
    setGain (-3.0f);
    processor.abCompare.select (1);
    setGain (-9.0f);
    processor.abCompare.copyToOther();      // A now holds B's -9

    ASSERT_TRUE (processor.undoManager.undo());     // B's edit
    EXPECT_EQ (processor.abCompare.getActive(), 1);
    EXPECT_FLOAT_EQ (gain(), -3.0f);

    ASSERT_TRUE (processor.undoManager.undo());     // the switch: back to A as the copy left it
    EXPECT_EQ (processor.abCompare.getActive(), 0);
    EXPECT_FLOAT_EQ (gain(), -9.0f);
    // B's slot stays filled and holds -3, because B's edit was undone before the switch was.
    ASSERT_TRUE (processor.abCompare.getSlot (1).isValid());

    processor.abCompare.select (1);
    EXPECT_FLOAT_EQ (gain(), -3.0f);
    processor.abCompare.select (0);
    EXPECT_FLOAT_EQ (gain(), -9.0f);
}

TEST_F (ABCompareTest, RedoingASwitchEntersTheSlotAsACopyLeftIt)
{
    setGain (2.0f);
    processor.abCompare.select (1);
    setGain (-5.0f);
    processor.abCompare.select (0);         // A active at 2, B holds -5

    ASSERT_TRUE (processor.undoManager.undo());     // back in B at -5
    ASSERT_FLOAT_EQ (gain(), -5.0f);
    processor.abCompare.copyToOther();      // A now holds -5 as well

    // Redo enters A with the -5 the copy put there, not the 2 it held when the switch was made.
    ASSERT_TRUE (processor.undoManager.redo());
    EXPECT_EQ (processor.abCompare.getActive(), 0);
    EXPECT_FLOAT_EQ (gain(), -5.0f);

    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (processor.abCompare.getActive(), 1);
    EXPECT_FLOAT_EQ (gain(), -5.0f);
}
} // namespace
