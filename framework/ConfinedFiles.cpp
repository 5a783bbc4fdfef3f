/*
 * Decides whether a file qualifies: it must resolve through realpath, lie under one of the
 * resolved folders and stat as a regular file. Only then is it read, through a descriptor opened
 * without blocking or following links, and the file type and size limit are checked again on that
 * descriptor. Platforms without POSIX calls fall back to JUCE's file checks. Text is taken from
 * the bytes after an optional byte-order mark, is cut at the first zero byte and must be valid
 * UTF-8.
 */
#include "framework/ConfinedFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace corvel
{
namespace
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    std::optional<std::string> resolvedPath (const juce::File& file)
    {
        // With a null buffer, realpath allocates the result, which is freed below; a path that
        // cannot be resolved, such as a missing file, gives nothing.
        char* const resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

        if (resolved == nullptr)
            return std::nullopt;

        std::string path (resolved);
        std::free (resolved);
        return path;
    }

    bool liesInside (const std::string& path, const std::string& folder)
    {
        if (folder == "/")
            return path.size() > 1;

        // Besides the prefix match, the next character must be a separator. For "/a/presets", the
        // path "/a/presets2/x" fails because its next character is '2'. The folder itself fails
        // too, because the path must be longer.
        return path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0
               && path[folder.size()] == '/';
    }

    /** The file's real path when it qualifies; stat() follows the links realpath() resolved, so a
        link that ends in a FIFO or a device is refused here, before anything opens it. */
    std::optional<std::string> qualifyingPath (const juce::File& file, const juce::Array<juce::File>& folders)
    {
        const auto path = resolvedPath (file);

        if (! path.has_value())
            return std::nullopt;

        // An empty folder list confines nothing, so only the regular-file test below applies.
        if (! folders.isEmpty())
        {
            auto inside = false;

            for (const auto& folder : folders)
                if (const auto base = resolvedPath (folder); base.has_value() && liesInside (*path, *base))
                    inside = true;

            if (! inside)
                return std::nullopt;
        }

        struct stat info {};

        if (::stat (path->c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            return std::nullopt;

        return path;
    }

    // Owns one descriptor and closes it on destruction; when the open fails the descriptor is
    // negative, and readAll gives nothing.
    class ReadOnlyHandle
    {
    public:
        explicit ReadOnlyHandle (const std::string& path)
            // O_NONBLOCK: opening a FIFO that replaced the file since the check must not wait for a
            // writer. O_NOFOLLOW: the path was resolved, a link there now is a swap.
            : descriptor (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC))
        {
        }

        ~ReadOnlyHandle()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        std::optional<juce::MemoryBlock> readAll (size_t maxBytes) const
        {
            struct stat info {};

            // fstat examines the file actually opened, not the path, so a swap made after the path
            // check is caught here, and an oversized file is refused before any read.
            if (descriptor < 0 || ::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode)
                || static_cast<unsigned long long> (info.st_size) > maxBytes)
                return std::nullopt;

            juce::MemoryBlock data;
            char chunk[8192];

            for (;;)
            {
                const auto got = ::read (descriptor, chunk, sizeof (chunk));

                // A read interrupted by a signal is retried.
                if (got < 0 && errno == EINTR)
                    continue;

                if (got < 0)
                    return std::nullopt;

                // A return of zero is end of file, and the bytes gathered so far are the result.
                if (got == 0)
                    return data;

                // The file may have grown since fstat.
                if (data.getSize() + static_cast<size_t> (got) > maxBytes)
                    return std::nullopt;

                data.append (chunk, static_cast<size_t> (got));
            }
        }

    private:
        const int descriptor;

        JUCE_DECLARE_NON_COPYABLE (ReadOnlyHandle)
    };

    std::optional<juce::MemoryBlock> readQualifyingBytes (const juce::File& file,
                                                          const juce::Array<juce::File>& folders,
                                                          size_t maxBytes)
    {
        const auto path = qualifyingPath (file, folders);

        if (! path.has_value())
            return std::nullopt;

        // The temporary handle lives until the full expression ends, so the descriptor closes
        // right after readAll.
        return ReadOnlyHandle (*path).readAll (maxBytes);
    }
#else
    // Platforms without POSIX calls: the library's checks, which cannot tell a link's target apart.
    std::optional<juce::File> qualifyingFile (const juce::File& file, const juce::Array<juce::File>& folders)
    {
        const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;

        if (! target.existsAsFile())
            return std::nullopt;

        // With no folders given, any existing file qualifies.
        if (folders.isEmpty())
            return target;

        for (const auto& folder : folders)
            if (target.isAChildOf (folder))
                return target;

        return std::nullopt;
    }

    std::optional<juce::MemoryBlock> readQualifyingBytes (const juce::File& file,
                                                          const juce::Array<juce::File>& folders,
                                                          size_t maxBytes)
    {
        const auto target = qualifyingFile (file, folders);
        juce::MemoryBlock data;

        // The size is checked before loading and again after, since the file may have changed in
        // between.
        if (! target.has_value() || target->getSize() > (juce::int64) maxBytes || ! target->loadFileAsData (data)
            || data.getSize() > maxBytes)
            return std::nullopt;

        return data;
    }
#endif
} // namespace

bool isConfinedRegularFile (const juce::File& file, const juce::Array<juce::File>& folders)
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // This only checks; a later read repeats every test, so a file that changes afterwards is
    // still caught.
    return qualifyingPath (file, folders).has_value();
   #else
    return qualifyingFile (file, folders).has_value();
   #endif
}

std::optional<juce::MemoryBlock> readConfinedBytes (const juce::File& file, const juce::Array<juce::File>& folders,
                                                    size_t maxBytes)
{
    return readQualifyingBytes (file, folders, maxBytes);
}

std::optional<juce::String> readConfinedText (const juce::File& file,
                                              const juce::Array<juce::File>& folders,
                                              size_t maxBytes)
{
    const auto data = readConfinedBytes (file, folders, maxBytes);

    if (! data.has_value())
        return std::nullopt;

    return decodeUtf8Text (data->getData(), data->getSize());
}

std::optional<juce::String> decodeUtf8Text (const void* data, size_t size)
{
    auto* text = static_cast<const char*> (data);

    // Null or empty input gives an empty string rather than nothing.
    if (text == nullptr || size == 0)
        return juce::String();

    // The size test keeps the byte-order-mark check from reading past a buffer shorter than three
    // bytes.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    // memchr searches only within size. Ten bytes with a zero at index 4 leave a size of 4.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
        size = static_cast<size_t> (zero - text);

    // A size above the int range cannot be passed to JUCE's int-length calls, so it is refused.
    if (size > static_cast<size_t> (std::numeric_limits<int>::max())
        || ! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (size)))
        return std::nullopt;

    return juce::String::fromUTF8 (text, static_cast<int> (size));
}
} // namespace corvel
