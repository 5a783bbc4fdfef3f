#include "framework/files/UserFolders.h"

#include "framework/files/ConfinedFiles.h"
#include "framework/files/Utf8Text.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#if JUCE_LINUX || JUCE_BSD
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace corvel
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    std::optional<juce::String> absolutePathText (const char* bytes)
    {
        if (auto text = textFromUtf8 (bytes); text.has_value() && text->startsWithChar ('/'))
            return text;

        return std::nullopt;
    }

    /** The lines of ~/.config/user-dirs.dirs that are text, split as the library splits lines (at CR,
        LF or CR LF); none when the file is missing, not a regular file or too large. Each line is
        read on its own, as xdg-user-dirs reads the file: one that is not well-formed UTF-8 (a
        Latin-1 locale writes such lines) names nothing, and the others still count. A byte-order
        mark is skipped, as the library skips it. */
    juce::StringArray userDirsLines (const juce::String& home)
    {
        const auto bytes = readConfinedBytes (juce::File (home + "/.config/user-dirs.dirs"), {},
                                              UserFolders::maxUserDirsBytes);

        if (! bytes.has_value())
            return {};

        const auto* data = static_cast<const char*> (bytes->getData());
        const auto* const end = data + bytes->getSize();

        if (bytes->getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
            data += 3;

        juce::StringArray lines;

        // A line break is a single byte that no multi-byte UTF-8 sequence contains.
        while (data < end)
        {
            const auto* lineEnd = std::find_if (data, end, [] (char c) { return c == '\r' || c == '\n'; });

            if (const auto line = textFromUtf8 (data, static_cast<size_t> (lineEnd - data)))
                lines.add (*line);

            data = lineEnd;

            if (data < end && *data == '\r')
                ++data;

            if (data < end && *data == '\n')
                ++data;
        }

        return lines;
    }

    /** A folder's value as the library's File constructor reads it: "~" and "~/..." are the home
        folder, "~name/..." that account's home, anything else must be absolute. The library would
        resolve a relative value against the host's working directory, which names no folder of the
        user's; such a value, and a "~name" whose account has no usable home, name no folder here. */
    std::optional<juce::String> absoluteFolderPath (const juce::String& value, const juce::String& home)
    {
        if (value.startsWithChar ('/'))
            return value;

        if (! value.startsWithChar ('~'))
            return std::nullopt;

        if (value.length() == 1 || value[1] == '/')
            return home + value.substring (1);

        const auto account = value.substring (1).upToFirstOccurrenceOf ("/", false, false);

        if (const auto* entry = ::getpwnam (account.toRawUTF8()))
            if (const auto accountHome = absolutePathText (entry->pw_dir))
                return juce::File::addTrailingSeparator (*accountHome) + value.fromFirstOccurrenceOf ("/", false, false);

        return std::nullopt;
    }

    /** As the library's resolveXDGFolder: the first line starting with `key` (after leading blanks)
        whose value, with "$HOME" replaced, trimmed and unquoted, names an existing folder; else the
        fallback below the home folder. */
    juce::File resolveFolder (const char* key, const char* fallbackBelowHome)
    {
        // Without a home there is no user-dirs file, and no folder to fall back on: a path built on
        // the empty home would lie at the file system's root.
        const auto homeFolder = UserFolders::home();

        if (homeFolder == juce::File())
            return {};

        const auto home = homeFolder.getFullPathName();

        for (const auto& rawLine : userDirsLines (home))
        {
            const auto line = rawLine.trimStart();

            if (! line.startsWith (key))
                continue;

            const auto value = line.replace ("$HOME", home).fromFirstOccurrenceOf ("=", false, false).trim().unquoted();

            if (const auto path = absoluteFolderPath (value, home))
                if (const juce::File folder (*path); folder.isDirectory())
                    return folder;
        }

        return juce::File (home + "/" + fallbackBelowHome);
    }
} // namespace

juce::File UserFolders::home()
{
    if (const auto fromEnvironment = absolutePathText (std::getenv ("HOME")))
        return juce::File (*fromEnvironment);

    if (const auto* account = ::getpwuid (::getuid()))
        if (const auto fromAccount = absolutePathText (account->pw_dir))
            return juce::File (*fromAccount);

    return {};
}

juce::File UserFolders::documents()
{
    return resolveFolder ("XDG_DOCUMENTS_DIR", "Documents");
}

juce::File UserFolders::applicationData()
{
    return resolveFolder ("XDG_CONFIG_HOME", ".config");
}
#else
juce::File UserFolders::home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File UserFolders::documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File UserFolders::applicationData()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
#endif
} // namespace corvel
