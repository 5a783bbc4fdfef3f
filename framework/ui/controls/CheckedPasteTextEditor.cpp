/*
 * A text editor whose paste, by key or by context-menu item, inserts the text from
 * readClipboardText instead of running the library's paste; every other key and menu item goes to
 * juce::TextEditor.
 */
#include "framework/ui/controls/CheckedPasteTextEditor.h"

#include "framework/ui/look/ClipboardText.h"

namespace corvel
{
bool CheckedPasteTextEditor::isPasteKey (const juce::KeyPress& key)
{
    // Only these two exact combinations count as paste; one with extra modifiers falls through to
    // the library's handler.
    return key == juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0)
           || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0);
}

void CheckedPasteTextEditor::pasteCheckedText()
{
    if (isReadOnly())
        return;

    // Starts a new undo transaction, so the paste undoes separately from earlier typing.
    newTransaction();

    // Empty clipboard text inserts nothing, so a selection is left in place.
    if (const auto text = readClipboardText(); text.isNotEmpty())
        insertTextAtCaret (text);
}

bool CheckedPasteTextEditor::keyPressed (const juce::KeyPress& key)
{
    if (! isPasteKey (key))
        return juce::TextEditor::keyPressed (key);

    // A read-only editor leaves the key to its parents, as the library's does.
    if (isReadOnly())
        return false;

    pasteCheckedText();
    return true;
}

void CheckedPasteTextEditor::performPopupMenuAction (int menuItemId)
{
    if (menuItemId == juce::StandardApplicationCommandIDs::paste)
        pasteCheckedText();
    else
        juce::TextEditor::performPopupMenuAction (menuItemId);
}
} // namespace corvel
