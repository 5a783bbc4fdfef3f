#ifndef _GNU_SOURCE
 #define _GNU_SOURCE 1      // renameat2 in <stdio.h>
#endif

#include "framework/files/FileMoves.h"

#include <cerrno>
#include <cstdio>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace corvel
{
namespace
{
    constexpr const char* temporarySuffix = ".tmp";
    constexpr int temporaryNameAttempts = 16;
} // namespace

juce::File hiddenTemporaryFor (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    juce::File candidate;

    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt)
    {
        const auto tag = juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);
        candidate = target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "." + tag + temporarySuffix);

        if (! candidate.exists())
            break;
    }

    return candidate;
}

namespace
{
    template <typename Write>
    bool writeReplacing (const juce::File& target, Write&& write)
    {
        const auto temporary = hiddenTemporaryFor (target);

        if (temporary.exists())
            return false;

        {
            juce::FileOutputStream out (temporary);

            if (! out.openedOk())
                return false;

            write (out);
            out.flush();     // also syncs the file to disk before it is renamed into place

            if (out.getStatus().failed())
            {
                temporary.deleteFile();
                return false;
            }
        }

        // A rename replaces the old file in one step: a crash leaves either the old or the new file.
        if (temporary.replaceFileIn (target))
            return true;

        temporary.deleteFile();
        return false;
    }
} // namespace

bool writeXmlReplacing (const juce::XmlElement& xml, const juce::File& target)
{
    return writeReplacing (target, [&xml] (juce::OutputStream& out) { xml.writeTo (out, {}); });
}

bool writeTextReplacing (const juce::String& text, const juce::File& target, const char* lineEnd)
{
    return writeReplacing (target, [&] (juce::OutputStream& out) { out.writeText (text, false, false, lineEnd); });
}

bool writeDataReplacing (const juce::MemoryBlock& data, const juce::File& target)
{
    return writeReplacing (target, [&data] (juce::OutputStream& out) { out.write (data.getData(), data.getSize()); });
}

bool moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    if (! source.exists() || target.exists())
        return false;

    const auto from = source.getFullPathName().toRawUTF8();
    const auto to = target.getFullPathName().toRawUTF8();

   #if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;      // EEXIST above all: the name was taken meanwhile
   #endif

   #if JUCE_LINUX || JUCE_BSD
    // A file system without the one-step form: a hard link refuses an existing name as well.
    if (::link (from, to) != 0)
        return false;

    if (::unlink (from) != 0)
    {
        ::unlink (to);     // only the link made just now
        return false;
    }

    return true;
   #elif JUCE_MAC
    return ::renamex_np (from, to, RENAME_EXCL) == 0;
   #elif JUCE_WINDOWS
    // The C runtime's rename never replaces an existing file on Windows.
    return ::_wrename (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer()) == 0;
   #else
    return source.moveFileTo (target);
   #endif
}
} // namespace corvel
