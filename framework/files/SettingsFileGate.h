#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvel
{
/** Decides whether the library may read the settings file and later replace it.

    The file is shared by every product of the family, each keeping its own keys in it, and the
    library's properties file reads it with its own parser and rewrites it whole on every save. So
    the library gets the file only when the gate has read exactly what the library will read: the
    library then keeps every key it held. Any other file is left alone, never read nor replaced, and
    the settings start from their defaults in memory.

    The library would read these differently, and the gate refuses them: a zero byte anywhere (the
    library's text ends there, so the keys after it, or all of them for UTF-16 or UTF-32 text or a
    block of zeros, would be dropped); text that is not well-formed UTF-8; a document that is not
    one SafeXml passes; a root other than "PROPERTIES"; a root start tag that does not end within
    the first firstPassBytes (the library looks for the root there first, and reads nothing when it
    is not there); a "VALUE" element whose tag is spelled in other letter case (the library matches
    it, asserting). The library's save also parses each value as XML: a value that holds a '<' must
    be a document SafeXml passes, shallow enough to stand two levels down in the file, or the file
    is refused (a value of thousands of nested elements would overflow the stack on the save).
*/
struct SettingsFileGate
{
    /** The library looks for the root element in this many bytes of the file before reading it all. */
    static constexpr size_t firstPassBytes = 8192;

    /** The keys and values the library will load from a settings file of these bytes, when the gate
        lets it read them; nothing when the file must be left alone. No bytes at all hold no keys. */
    static std::optional<juce::StringPairArray> read (const void* data, size_t size);
};
} // namespace corvel
