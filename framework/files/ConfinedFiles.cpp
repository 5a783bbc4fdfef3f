/*
 * Stats and reads files only when they resolve to regular files inside the given folders. On POSIX
 * systems, realpath() resolves the file and a prefix check confines it. stat() then rejects
 * anything but a regular file, and the resolved path is opened with O_NONBLOCK and O_NOFOLLOW.
 * fstat() rechecks the file that was actually opened, and the read stops at a byte bound.
 * Elsewhere the library's File checks stand in. ConfinedFolders resolves its folders once, while
 * each free function builds one per call. Text reads go through decodeUtf8Text, and head reads
 * first drop a trailing partial character.
 */
#include "framework/files/ConfinedFiles.h"

#include "framework/files/Utf8Text.h"

#include <algorithm>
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
    // realpath() with a null buffer returns allocated memory, which is copied and freed. A missing
    // file or a dangling link gives nothing.
    std::optional<std::string> resolvedPath (const juce::File& file)
    {
        char* const resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

        if (resolved == nullptr)
            return std::nullopt;

        std::string path (resolved);
        std::free (resolved);
        return path;
    }

    // Requires a '/' right after the folder, so "/a/presets-old" is not inside "/a/presets", and
    // the folder itself is not inside itself. Under "/" any longer path is inside.
    bool liesInside (const std::string& path, const std::string& folder)
    {
        if (folder == "/")
            return path.size() > 1;

        return path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0
               && path[folder.size()] == '/';
    }

    struct QualifyingFile
    {
        std::string path;
        struct stat info;
    };

    /** The file's real path when it qualifies; stat() follows the links realpath() resolved, so a
        link that ends in a FIFO or a device is refused here, before anything opens it. */
    std::optional<QualifyingFile> qualifyingFile (const juce::File& file, const std::vector<std::string>& folders,
                                                  bool confines)
    {
        // When resolution fails the lambda is never called, because the has_value() test comes
        // first in the || below.
        auto path = resolvedPath (file);

        const auto inside = [&] (const std::string& folder)
        {
            return liesInside (*path, folder);
        };

        // With `confines` true but every folder unresolved, the list is empty, none_of is true and
        // every file is refused.
        if (! path.has_value() || (confines && std::none_of (folders.begin(), folders.end(), inside)))
            return std::nullopt;

        struct stat info {};

        // stat() on the resolved path rejects directories, FIFOs, devices and sockets.
        if (::stat (path->c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
            return std::nullopt;

        return QualifyingFile { std::move (*path), info };
    }

    FileStamp stampFrom (const struct stat& info)
    {
       #if JUCE_MAC
        const auto& modified = info.st_mtimespec;
        const auto& statusChanged = info.st_ctimespec;
       #else
        const auto& modified = info.st_mtim;
        const auto& statusChanged = info.st_ctim;
       #endif

        const auto nanoseconds = [] (const timespec& value)
        {
            // Combines the two fields into nanoseconds: 2 s and 5 ns give 2000000005.
            return static_cast<juce::int64> (value.tv_sec) * 1000000000 + static_cast<juce::int64> (value.tv_nsec);
        };

        // Same order as the FileStamp fields: bytes, modified time, device, inode and
        // status-change time.
        return { static_cast<juce::int64> (info.st_size), nanoseconds (modified),
                 static_cast<juce::uint64> (info.st_dev), static_cast<juce::uint64> (info.st_ino),
                 nanoseconds (statusChanged) };
    }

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

        /** The file's first maxBytes at most (headOnly), or the whole file when it holds at most
            maxBytes. */
        std::optional<juce::MemoryBlock> read (size_t maxBytes, bool headOnly) const
        {
            struct stat info {};

            // A whole-file read refuses a file that is already too big before reading any of it; a
            // head read skips that size test.
            if (descriptor < 0 || ::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode)
                || (! headOnly && static_cast<unsigned long long> (info.st_size) > maxBytes))
                return std::nullopt;

            juce::MemoryBlock data;
            char chunk[8192];

            // A head read stops at maxBytes, while a whole read goes on until end of file.
            while (data.getSize() < maxBytes || ! headOnly)
            {
                // A head read asks for no more than the remaining room: with maxBytes 10000 and
                // 8192 bytes already held, it asks for 1808.
                const auto wanted = headOnly ? juce::jmin (sizeof (chunk), maxBytes - data.getSize()) : sizeof (chunk);
                const auto got = ::read (descriptor, chunk, wanted);

                // A read interrupted by a signal is retried.
                if (got < 0 && errno == EINTR)
                    continue;

                if (got < 0)
                    return std::nullopt;

                if (got == 0)
                    break;

                // The file may have grown since fstat.
                if (data.getSize() + static_cast<size_t> (got) > maxBytes)
                    return std::nullopt;

                data.append (chunk, static_cast<size_t> (got));
            }

            return data;
        }

    private:
        const int descriptor;

        JUCE_DECLARE_NON_COPYABLE (ReadOnlyHandle)
    };

#else
    // Platforms without POSIX calls: the library's checks, which cannot tell a link's target apart.
    std::optional<juce::File> qualifyingFile (const juce::File& file, const juce::Array<juce::File>& folders)
    {
        const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;

        if (! target.existsAsFile())
            return std::nullopt;

        if (folders.isEmpty())
            return target;

        for (const auto& folder : folders)
            if (target.isAChildOf (folder))
                return target;

        return std::nullopt;
    }
#endif

    /** How many of the bytes end on a whole UTF-8 character: a head cut inside one drops its start. */
    size_t wholeCharacterBytes (const char* text, size_t size) noexcept
    {
        // A byte of the form 10xxxxxx continues a UTF-8 character.
        const auto isContinuation = [&] (size_t i)
        {
            return (static_cast<unsigned char> (text[i]) & 0xc0) == 0x80;
        };
        auto start = size;

        // Steps back over at most four continuation bytes to find the last character's lead byte.
        // For any nonzero size the loop moves back at least once, so `start == size` only when
        // size is 0.
        for (size_t back = 0; back < 4 && start > 0; ++back)
            if (! isContinuation (--start))
                break;

        if (start == size)
            return size;

        const auto lead = static_cast<unsigned char> (text[start]);
        // Gets the length the lead byte announces. Trailing E2 82 gives length 3 with only 2 bytes
        // present, so the result is size - 2. A stray continuation byte counts as length 1 and is
        // left for the decoder.
        const auto length = lead < 0x80 ? 1u : lead >= 0xf0 ? 4u : lead >= 0xe0 ? 3u : lead >= 0xc0 ? 2u : 1u;
        return size - start >= length ? size : start;
    }
} // namespace

//==============================================================================
ConfinedFolders::ConfinedFolders (const juce::Array<juce::File>& foldersIn) : folders (foldersIn)
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // Folders that fail to resolve are dropped, while the original list still decides whether any
    // confinement applies.
    for (const auto& folder : folders)
        if (auto path = resolvedPath (folder))
            resolvedFolders.push_back (std::move (*path));
   #endif
}

std::optional<FileStamp> ConfinedFolders::stampOf (const juce::File& file) const
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // The stamp reuses the stat() taken during the check, so it describes the file that qualified.
    if (const auto qualifying = qualifyingFile (file, resolvedFolders, ! folders.isEmpty()))
        return stampFrom (qualifying->info);
   #else
    if (const auto target = qualifyingFile (file, folders))
        return FileStamp { target->getSize(), target->getLastModificationTime().toMilliseconds() * 1000000, 0, 0, 0 };
   #endif

    return std::nullopt;
}

std::optional<juce::MemoryBlock> ConfinedFolders::readBytes (const juce::File& file, size_t maxBytes,
                                                             bool headOnly) const
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    const auto qualifying = qualifyingFile (file, resolvedFolders, ! folders.isEmpty());

    if (! qualifying.has_value())
        return std::nullopt;

    // Opens the resolved path, not the given one, and the handle is closed when this statement
    // ends.
    return ReadOnlyHandle (qualifying->path).read (maxBytes, headOnly);
   #else
    const auto target = qualifyingFile (file, folders);

    if (! target.has_value() || (! headOnly && target->getSize() > (juce::int64) maxBytes))
        return std::nullopt;

    juce::FileInputStream in (*target);
    juce::MemoryBlock data;

    // A whole read must also exhaust the stream, so a file that grew past maxBytes after the size
    // check is refused.
    if (! in.openedOk() || in.readIntoMemoryBlock (data, (ssize_t) maxBytes) < 0 || (! headOnly && ! in.isExhausted()))
        return std::nullopt;

    return data;
   #endif
}

std::optional<juce::MemoryBlock> ConfinedFolders::readData (const juce::File& file, size_t maxBytes) const
{
    return readBytes (file, maxBytes, false);
}

std::optional<juce::String> ConfinedFolders::readText (const juce::File& file, size_t maxBytes,
                                                      IllFormedUtf8 illFormed) const
{
    const auto data = readBytes (file, maxBytes, false);

    if (! data.has_value())
        return std::nullopt;

    return decodeUtf8Text (data->getData(), data->getSize(), illFormed);
}

std::optional<juce::String> ConfinedFolders::readTextHead (const juce::File& file, size_t maxBytes,
                                                          IllFormedUtf8 illFormed) const
{
    const auto data = readBytes (file, maxBytes, true);

    if (! data.has_value())
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data->getData());
    // The trailing partial character is cut before decoding, so a head cut mid-character is not
    // treated as ill-formed UTF-8.
    return decodeUtf8Text (bytes, wholeCharacterBytes (bytes, data->getSize()), illFormed);
}

//==============================================================================
bool isConfinedRegularFile (const juce::File& file, const juce::Array<juce::File>& folders)
{
    // Each call resolves the folders afresh.
    return ConfinedFolders (folders).stampOf (file).has_value();
}

std::optional<juce::MemoryBlock> readConfinedBytes (const juce::File& file, const juce::Array<juce::File>& folders,
                                                    size_t maxBytes)
{
    return ConfinedFolders (folders).readData (file, maxBytes);
}

std::optional<juce::String> readConfinedText (const juce::File& file,
                                              const juce::Array<juce::File>& folders,
                                              size_t maxBytes,
                                              IllFormedUtf8 illFormed)
{
    return ConfinedFolders (folders).readText (file, maxBytes, illFormed);
}

std::optional<juce::String> decodeUtf8Text (const void* data, size_t size, IllFormedUtf8 illFormed)
{
    auto* text = static_cast<const char*> (data);

    // Null or empty input gives an empty string, not nothing.
    if (text == nullptr || size == 0)
        return juce::String();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
        size = static_cast<size_t> (zero - text);

    return textFromUtf8 (text, size, illFormed);
}
} // namespace corvel
