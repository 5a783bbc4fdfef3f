#include "framework/presets/Trash.h"

#include "framework/files/UserFolders.h"
#include "framework/files/Utf8Text.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdio>
 #include <cstdlib>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace corvel
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The trash holds what the user threw away, so it is private to them.
    constexpr mode_t trashFolderMode = 0700;
    constexpr mode_t trashInfoMode = 0600;

    // Enough for any realistic pile of same-named presets; past it the move is refused, not forced.
    constexpr int maxNameAttempts = 10000;

    bool ensureFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        if (! ensureFolder (folder.getParentDirectory()))
            return false;

        return ::mkdir (folder.getFullPathName().toRawUTF8(), trashFolderMode) == 0 || folder.isDirectory();
    }

    /** The path as the freedesktop trash format wants it: percent-encoded UTF-8, slashes kept. */
    juce::String encodePath (const juce::String& path)
    {
        juce::String encoded;
        const auto* bytes = path.toRawUTF8();

        for (auto* b = reinterpret_cast<const unsigned char*> (bytes); *b != 0; ++b)
        {
            const auto c = (char) *b;

            if (juce::CharacterFunctions::isLetterOrDigit (c) && *b < 0x80)
                encoded << juce::String::charToString ((juce::juce_wchar) c);
            else if (juce::String ("-._~/").containsChar ((juce::juce_wchar) c))
                encoded << juce::String::charToString ((juce::juce_wchar) c);
            else
                encoded << "%" << juce::String::toHexString ((int) *b).paddedLeft ('0', 2).toUpperCase();
        }

        return encoded;
    }

    juce::String candidateName (const juce::File& file, int attempt)
    {
        if (attempt == 0)
            return file.getFileName();

        return file.getFileNameWithoutExtension() + " " + juce::String (attempt + 1) + file.getFileExtension();
    }

    /** Reserves a name by creating its info file exclusively, so two instances deleting at once
        cannot pick the same one. Returns the info file, or a default File when none could be made. */
    juce::File reserveInfoFile (const juce::File& files, const juce::File& info, const juce::File& original,
                                juce::String& chosenName)
    {
        const auto contents = "[Trash Info]\nPath=" + encodePath (original.getFullPathName())
                              + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
        {
            const auto name = candidateName (original, attempt);
            const auto infoFile = info.getChildFile (name + ".trashinfo");

            if (files.getChildFile (name).exists())
                continue;

            const auto handle = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, trashInfoMode);

            if (handle < 0)
            {
                if (errno == EEXIST)
                    continue;

                return {};
            }

            const auto* text = contents.toRawUTF8();
            const auto length = (ssize_t) contents.getNumBytesAsUTF8();
            const auto written = ::write (handle, text, (size_t) length);
            const auto closed = ::close (handle) == 0;

            if (written != length || ! closed)
            {
                infoFile.deleteFile();
                return {};
            }

            chosenName = name;
            return infoFile;
        }

        return {};
    }
} // namespace

juce::File getTrashFolder()
{
    // The freedesktop base directories only count an absolute XDG_DATA_HOME; a relative one is ignored, and so is
    // one that is not text (the library would misread it, and no path of ours could be built on it).
    if (const auto dataHome = textFromUtf8 (std::getenv ("XDG_DATA_HOME")); dataHome.has_value() && dataHome->startsWithChar ('/'))
        return juce::File (*dataHome).getChildFile ("Trash");

    // Without a home there is no trash of the user's: one built on the empty path would lie at the root.
    if (const auto home = UserFolders::home(); home != juce::File())
        return juce::File (home.getFullPathName() + "/.local/share/Trash");

    return {};
}

bool moveToTrash (const juce::File& file)
{
    const auto trash = getTrashFolder();

    if (! file.existsAsFile() || trash == juce::File())
        return false;

    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! ensureFolder (files) || ! ensureFolder (info))
        return false;

    juce::String name;
    const auto infoFile = reserveInfoFile (files, info, file, name);

    if (infoFile == juce::File())
        return false;

    // rename() only: a copy across file systems followed by a delete could lose the file halfway.
    if (std::rename (file.getFullPathName().toRawUTF8(), files.getChildFile (name).getFullPathName().toRawUTF8()) != 0)
    {
        infoFile.deleteFile();
        return false;
    }

    return true;
}
#else
juce::File getTrashFolder()
{
    return {};
}

bool moveToTrash (const juce::File& file)
{
    return file.existsAsFile() && file.moveToTrash();
}
#endif
} // namespace corvel
