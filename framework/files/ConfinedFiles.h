#pragma once

#include "framework/files/Utf8Text.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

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

/** The file's text when it qualifies, holds at most `maxBytes` bytes and is UTF-8, or is mended
    when `illFormed` asks for it (a byte-order mark is skipped, the text ends at the first zero
    byte); nothing otherwise. */
std::optional<juce::String> readConfinedText (const juce::File& file, const juce::Array<juce::File>& folders,
                                              size_t maxBytes, IllFormedUtf8 illFormed = IllFormedUtf8::refuse);

/** What tells one version of a file from another without reading it: its size, its modification
    time and, where the platform has them, its device, inode and status-change time.

    The modification time alone is not enough: a file rewritten in place at the same size and given
    its old time back (cp -p, rsync -t --inplace, touch -r) looks unchanged by it. No tool can set
    the status-change time; the system sets it to now on every such write and time change. */
struct FileStamp
{
    juce::int64 bytes = 0;
    juce::int64 modifiedNanoseconds = 0;
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 statusChangedNanoseconds = 0;

    bool operator== (const FileStamp&) const = default;
};

/** The checks and reads above for many files in the same folders (a folder scan): the folders are
    resolved once, when this is made. */
class ConfinedFolders
{
public:
    explicit ConfinedFolders (const juce::Array<juce::File>& folders);

    /** The stamp of a file that qualifies (see isConfinedRegularFile); nothing otherwise. */
    std::optional<FileStamp> stampOf (const juce::File& file) const;

    /** As readConfinedBytes. */
    std::optional<juce::MemoryBlock> readData (const juce::File& file, size_t maxBytes) const;

    /** As readConfinedText. */
    std::optional<juce::String> readText (const juce::File& file, size_t maxBytes,
                                          IllFormedUtf8 illFormed = IllFormedUtf8::refuse) const;

    /** The text of a qualifying file's first `maxBytes` at most, whatever its size: a character cut
        at the end is left out, the rest is read as readConfinedText reads it. */
    std::optional<juce::String> readTextHead (const juce::File& file, size_t maxBytes,
                                              IllFormedUtf8 illFormed = IllFormedUtf8::refuse) const;

private:
    std::optional<juce::MemoryBlock> readBytes (const juce::File& file, size_t maxBytes, bool headOnly) const;

    juce::Array<juce::File> folders;
    std::vector<std::string> resolvedFolders;
};

/** `size` bytes as text, when they are UTF-8: a leading byte-order mark is skipped and the text
    ends at the first zero byte. Invalid UTF-8 gives nothing, unless `illFormed` asks for it to be
    mended, so no text built from it ever reaches past its bytes. */
std::optional<juce::String> decodeUtf8Text (const void* data, size_t size,
                                            IllFormedUtf8 illFormed = IllFormedUtf8::refuse);
} // namespace corvel
