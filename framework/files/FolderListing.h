#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/** The files of one folder whose names end in an extension, read without letting the library build
    a string from a name the system hands over.

    Any program can put a file into a folder the user shares with it, and its name is just bytes: a
    pack zipped on another system brings names in a legacy code page. The library's directory listing
    decodes such a name wrongly and writes past the string it builds, so here the entries are read
    with the system's own calls and a name becomes text only when it is well-formed UTF-8 (see
    Utf8Text.h). The other names are counted, never shown: the code page they were written in cannot
    be known, and a name guessed from it would not lead back to the file.

    As the library's listing of "*" + extension does: the extension is matched regardless of letter
    case, hidden files are included, directories are not, and everything else (a link, a FIFO, a
    dangling link) is listed for the caller to check before reading it. Not recursive.
*/
struct FolderListing
{
    /** In the order the system lists them. */
    juce::Array<juce::File> files;

    /** Entries that match the extension and are no directories, left out because their names are
        not well-formed UTF-8. */
    int unreadableNames = 0;

    /** The files of `folder` whose names end in `extension` (".corvelpreset"); nothing when the
        folder cannot be read. */
    static FolderListing filesWithExtension (const juce::File& folder, const juce::String& extension);
};
} // namespace corvel
