#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace corvel
{
/** How the owner of the clipboard labelled the bytes it handed over. */
enum class ClipboardTextType
{
    utf8,  // UTF8_STRING
    latin1 // STRING: ISO 8859-1, one character per byte
};

/** The bytes another program put on the clipboard, as text: UTF-8 only when it is well-formed (one or more zero
    bytes at the end, which some programs send as a terminator, are left out), Latin-1 always, each byte one
    character with zero bytes dropped. Nothing for ill-formed UTF-8.
*/
std::optional<juce::String> textFromClipboardBytes (ClipboardTextType type, const void* data, size_t size);

/** The clipboard's text, read so that nothing another program hands over reaches the library's text functions
    unchecked; empty when the clipboard holds no text or text that is not well-formed.

    Under X the library takes whatever the selection's owner answers as UTF-8 without checking it. This reads the
    CLIPBOARD selection, then PRIMARY, as the library does, but over a connection of its own, takes at most 64 KiB
    and waits at most 300 ms for an answer, and turns the bytes into text only through textFromClipboardBytes.
    What this process copied itself is taken as the library holds it. Elsewhere it is the library's clipboard.

    Message thread only: it blocks while it waits for the owner's answer.
*/
juce::String readClipboardText();
} // namespace corvel
