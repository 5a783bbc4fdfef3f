#include "framework/files/FolderListing.h"

#include "framework/files/Utf8Text.h"

#include <cstring>
#include <string>

#if JUCE_LINUX || JUCE_BSD
 #include <dirent.h>
 #include <sys/stat.h>
#endif

namespace corvel
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    char asciiLower (char c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
    }

    /** The library's listing matches its wildcard with fnmatch and FNM_CASEFOLD; an extension of
        ASCII letters needs no more than ASCII case folding, and a name's other bytes are never
        looked at before they are known to be text. */
    bool endsWithIgnoringCase (const char* name, const std::string& suffix) noexcept
    {
        const auto length = std::strlen (name);

        if (length < suffix.size())
            return false;

        const auto* tail = name + (length - suffix.size());

        for (size_t i = 0; i < suffix.size(); ++i)
            if (asciiLower (tail[i]) != asciiLower (suffix[i]))
                return false;

        return true;
    }

    /** A directory, or a link that leads to one: the library's listing of files leaves both out. */
    bool isDirectory (DIR* directory, const dirent& entry)
    {
        if (entry.d_type == DT_DIR)
            return true;

        if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
            return false;

        struct stat info {};
        return ::fstatat (::dirfd (directory), entry.d_name, &info, 0) == 0 && S_ISDIR (info.st_mode);
    }

    class OpenDirectory
    {
    public:
        explicit OpenDirectory (const juce::File& folder) : directory (::opendir (folder.getFullPathName().toRawUTF8())) {}

        ~OpenDirectory()
        {
            if (directory != nullptr)
                ::closedir (directory);
        }

        DIR* get() const noexcept { return directory; }

    private:
        DIR* const directory;

        JUCE_DECLARE_NON_COPYABLE (OpenDirectory)
    };
} // namespace

FolderListing FolderListing::filesWithExtension (const juce::File& folder, const juce::String& extension)
{
    FolderListing listing;
    const OpenDirectory directory (folder);

    if (directory.get() == nullptr)
        return listing;

    const std::string suffix (extension.toRawUTF8());
    const auto parent = juce::File::addTrailingSeparator (folder.getFullPathName());

    while (const auto* entry = ::readdir (directory.get()))
    {
        if (! endsWithIgnoringCase (entry->d_name, suffix) || isDirectory (directory.get(), *entry))
            continue;

        if (const auto name = textFromUtf8 (entry->d_name))
            listing.files.add (juce::File::createFileWithoutCheckingPath (parent + *name));
        else
            ++listing.unreadableNames;
    }

    return listing;
}
#else
// The other platforms hand the library names it decodes from their own text types (UTF-16 on
// Windows, the system's strings on macOS), not raw bytes.
FolderListing FolderListing::filesWithExtension (const juce::File& folder, const juce::String& extension)
{
    FolderListing listing;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + extension, juce::File::findFiles,
                                                            juce::File::FollowSymlinks::yes))
        listing.files.add (entry.getFile());

    return listing;
}
#endif
} // namespace corvel
