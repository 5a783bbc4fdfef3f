#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvel
{
/** Reading files that anybody may have put into the user's folders (a preset folder is where users
    drop what they downloaded), without ever blocking or reading some other file.

    A file qualifies when it resolves, symbolic links followed, to a regular file (no FIFO, device
    or socket) that lies inside one of `folders`, themselves resolved; an empty list confines
    nothing. Nothing that does not qualify is ever opened, and the open itself never waits: a FIFO
    swapped in after the check is caught on the open handle.
*/
bool isConfinedRegularFile (const juce::File& file, const juce::Array<juce::File>& folders);

/** The file's bytes when it qualifies and holds at most `maxBytes` bytes; nothing otherwise. */
std::optional<juce::MemoryBlock> readConfinedBytes (const juce::File& file, const juce::Array<juce::File>& folders,
                                                    size_t maxBytes);

/** The file's text when it qualifies, holds at most `maxBytes` bytes and is UTF-8 (a byte-order
    mark is skipped, the text ends at the first zero byte); nothing otherwise. */
std::optional<juce::String> readConfinedText (const juce::File& file, const juce::Array<juce::File>& folders,
                                              size_t maxBytes);

/** `size` bytes as text, when they are UTF-8: a leading byte-order mark is skipped and the text
    ends at the first zero byte. Invalid UTF-8 gives nothing, so no text built from it ever reaches
    past its bytes. */
std::optional<juce::String> decodeUtf8Text (const void* data, size_t size);
} // namespace corvel
