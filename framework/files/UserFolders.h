#pragma once

#include <juce_core/juce_core.h>

namespace corvel
{
/** The user's folders that the framework keeps its files in.

    On Linux the library finds these from HOME and ~/.config/user-dirs.dirs and builds its strings
    from their bytes unchecked (and would wait for good on a FIFO put in the file's place). Here both
    are read strictly: HOME and the account's home directory only as absolute paths of well-formed
    UTF-8, the user-dirs file only as a regular file of at most maxUserDirsBytes, each of its lines
    only as well-formed UTF-8 (any other file is treated as absent, any other line as naming
    nothing). Otherwise the folders resolve as the library resolves them, so nothing moves for a
    user who had them before. Other platforms keep the library's answer.

    Without a usable home (a service account, a container user made without one) there are none of
    these folders: each is an empty File, which callers must not build paths on.
*/
struct UserFolders
{
    /** Far more than the handful of lines the file holds. */
    static constexpr size_t maxUserDirsBytes = 64 * 1024;

    /** HOME when it is an absolute path of well-formed UTF-8, else the account's home directory
        when that is; an empty File when there is neither. */
    static juce::File home();

    /** The Documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs when it names an existing folder,
        else ~/Documents; an empty File without a home. */
    static juce::File documents();

    /** The per-user application-data folder: ~/.config (unless user-dirs.dirs names one as
        XDG_CONFIG_HOME, which the library also honours); an empty File without a home. */
    static juce::File applicationData();
};
} // namespace corvel
