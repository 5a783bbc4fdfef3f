// Every text field the editor shows and the knob's paste take only the clipboard's checked text, whatever another
// program hands over.

#include "framework/ui/chrome/PresetBrowser.h"
#include "framework/ui/controls/Knob.h"
#include "framework/ui/look/ClipboardText.h"
#include "tests/support/DisplayLock.h"
#include "tests/ui/ControlsFixture.h"
#include "tests/ui/ForeignClipboardOwner.h"

#include <cstdlib>

using namespace corvel;
using test::ForeignClipboardOwner;

namespace
{
// The expected search text after one paste of the well-formed bytes offered further down; the
// paste checks below compare against this and against two copies of it.
const juce::String francais = juce::String::fromUTF8 ("Fran\303\247ais");

const std::string illFormed[] { "\xc0\x80", "Fran\200ais", "\xe0\xa2\x3e" };

// Each test needs an X display and the lock that serialises clipboard use across processes;
// without a DISPLAY variable the test is skipped rather than failed.
class PastingFromAnotherProgram : public test::MirelTest
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "the clipboard lives on the X server";

        // The selections are shared by every process on the display.
        displayLock = std::make_unique<test::ScopedDisplayLock>();
        // The lock is held until the fixture is destroyed, so no other test process can replace
        // the CLIPBOARD owner mid-test.
        ASSERT_TRUE (displayLock->isHeld());
    }

    std::unique_ptr<test::ScopedDisplayLock> displayLock;
};
} // namespace

TEST_F (PastingFromAnotherProgram, TextFieldsPasteOnlyCheckedText)
{
    // Both usual paste shortcuts, command-V and shift-Insert, are tried on every field.
    const juce::KeyPress pasteKeys[] { juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0),
                                       juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier,
                                                       0) };

    PresetBrowser::SearchBox search;
    test::ControlsProduct product;
    Knob knob (product.param ("drive"), &product.undoManager, "Drive");
    knob.setBounds (0, 0, 80, 110);
    ASSERT_TRUE (test::pressKey (knob, juce::KeyPress (juce::KeyPress::returnKey))); // opens the value box
    auto* valueBox = knob.getTextBox();
    ASSERT_NE (valueBox, nullptr);
    // Baseline for the value box; a rejected paste must leave it exactly as shown here.
    const auto shownValue = valueBox->getText();

    for (const auto& bytes : illFormed)
    {
        // Owns the CLIPBOARD selection for one loop pass, offering only these bytes under the
        // UTF8_STRING target.
        const ForeignClipboardOwner owner ("CLIPBOARD", { { "UTF8_STRING", bytes } });

        for (const auto& key : pasteKeys)
        {
            // The key still counts as handled even when nothing is pasted; only the text checks
            // below show that it was refused.
            EXPECT_TRUE (test::pressKey (search, key));
            EXPECT_TRUE (test::pressKey (*valueBox, key));
        }

        // The popup menu's paste goes through a separate path from the keys, so it is checked
        // separately.
        search.performPopupMenuAction (juce::StandardApplicationCommandIDs::paste);
        EXPECT_EQ (search.getText(), juce::String());
        EXPECT_EQ (valueBox->getText(), shownValue);
    }

    const ForeignClipboardOwner owner ("CLIPBOARD", { { "UTF8_STRING", "Fran\303\247ais" } });
    EXPECT_TRUE (test::pressKey (search, pasteKeys[0]));
    EXPECT_EQ (search.getText(), francais);
    search.performPopupMenuAction (juce::StandardApplicationCommandIDs::paste);
    // The second paste goes in at the caret after the first, giving two copies.
    EXPECT_EQ (search.getText(), francais + francais);

    // Read-only, as the library's paste: the key is left to the parents.
    search.setReadOnly (true);
    // A false return means the key went unhandled and can reach the parents; the text must stay as
    // it was.
    EXPECT_FALSE (test::pressKey (search, pasteKeys[1]));
    EXPECT_EQ (search.getText(), francais + francais);
}

TEST_F (PastingFromAnotherProgram, KnobPastesOnlyACheckedNumber)
{
    test::ControlsProduct product;
    auto& drive = product.param ("drive");
    Knob knob (drive, &product.undoManager, "Drive");
    test::GestureRecorder recorder (drive);

    {
        // Scoped so this owner gives up the selection before the next one claims it.
        const ForeignClipboardOwner owner ("CLIPBOARD", { { "UTF8_STRING", "12\x80 dB" } });
        EXPECT_FALSE (clipboardHoldsNumber());
        knob.menuItemChosen (Knob::pasteValueItem);
        // No gesture began, so nothing reached the parameter or the undo history.
        EXPECT_EQ (recorder.begins(), 0);
    }

    // Offered under STRING, with spaces and a unit around the number; the paste must still read
    // 7.5.
    const ForeignClipboardOwner owner ("CLIPBOARD", { { "STRING", " 7.5 dB " } });
    EXPECT_TRUE (clipboardHoldsNumber());
    knob.menuItemChosen (Knob::pasteValueItem);
    EXPECT_NEAR (product.plain ("drive"), 7.5f, 1.0e-4f);
    EXPECT_EQ (recorder.begins(), 1);
}
