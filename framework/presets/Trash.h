#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/** Moves a file to the user's recycle bin so that a deleted preset can be got back.

    On Linux this is the freedesktop.org trash of the home folder ($XDG_DATA_HOME/Trash, else
    ~/.local/share/Trash): the file goes into "files" under a name that clashes with nothing there,
    with an "info/NAME.trashinfo" record of where it came from and when. Returns false, and leaves
    the file where it is, when it does not exist or cannot be moved. Never deletes a file outright.
*/
bool moveToTrash (const juce::File& file);

/** The trash folder moveToTrash uses, an empty File when there is none (no usable home and no
    XDG_DATA_HOME); exposed for the file managers' "show trash" and for tests. */
juce::File getTrashFolder();
} // namespace corvel
