#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvel
{
/** A text editor whose paste takes the clipboard's text through corvel::readClipboardText.

    The library's TextEditor::paste reads the clipboard through the library, which takes what another program hands
    over without checking it, and it is not virtual: the two ways in (the paste keys and the context menu's item)
    are taken here instead. The pasted text passes the editor's input filter and respects its read-only state, as
    the library's paste does; a clipboard whose bytes are not well-formed text pastes nothing.
*/
class CheckedPasteTextEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    /** Ctrl+V (Cmd+V) and Shift+Insert, the library's paste keys. */
    static bool isPasteKey (const juce::KeyPress& key);

    /** Inserts the clipboard's checked text at the caret, as one undo step; nothing when read-only. */
    void pasteCheckedText();

    bool keyPressed (const juce::KeyPress& key) override;
    void performPopupMenuAction (int menuItemId) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedPasteTextEditor)
};
} // namespace corvel
