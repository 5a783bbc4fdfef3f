// The favourites file, read as the preset manager reads it (a confined file of the preset root,
// its lines decoded, blank lines left out); a file whose lines all write back as read is rewritten
// as a change of a star rewrites it, and must then read back to the same lines.

#include "FuzzSupport.h"

#include "framework/files/ConfinedFiles.h"
#include "framework/files/FileMoves.h"
#include "framework/files/TextLines.h"
#include "framework/files/UserFolders.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
// Above every input a run makes (see tools/fuzz.sh); the reader's own limit is the unit tests' concern.
constexpr std::size_t maxFileBytes = 1 << 20;

struct FavouritesFile
{
    juce::File root = corvel::UserFolders::documents().getChildFile ("Tamsel Engineering").getChildFile ("Zephra");
    juce::File file = root.getChildFile ("Favourites.txt");
    juce::Array<juce::File> confinement { root, root.getChildFile ("Presets") };
};

const FavouritesFile& favouritesFile()
{
    static const FavouritesFile favourites;
    return favourites;
}

/** The lines the manager keeps, or nothing when the file cannot be read. */
std::optional<std::vector<corvel::TextLine>> readLines (const FavouritesFile& favourites)
{
    const auto bytes = corvel::readConfinedBytes (favourites.file, favourites.confinement, maxFileBytes);

    if (! bytes.has_value())
        return std::nullopt;

    auto lines = corvel::decodeTextLines (bytes->getData(), bytes->getSize());
    std::erase_if (lines, [] (const corvel::TextLine& line) { return line.text.trim().isEmpty(); });
    return lines;
}

bool allWriteBackAsRead (const std::vector<corvel::TextLine>& lines)
{
    return std::all_of (lines.begin(), lines.end(),
                        [] (const corvel::TextLine& line) { return line.writesBackAsRead; });
}

std::vector<juce::String> textsOf (const std::vector<corvel::TextLine>& lines)
{
    std::vector<juce::String> texts;

    for (const auto& line : lines)
        texts.push_back (line.text);

    return texts;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvel::fuzz::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using corvel::fuzz::expect;

    // An empty input stands for a file holding nothing; the library's writer would delete the file.
    if (size == 0)
        return -1;

    const auto& favourites = favouritesFile();
    corvel::fuzz::writeInput (favourites.file, data, size);

    const auto lines = readLines (favourites);
    expect (lines.has_value(), "a small regular file in the preset root can be read");

    if (! allWriteBackAsRead (*lines))
        return 0;

    const auto rewritten = lines->empty() ? juce::MemoryBlock ("\r\n", 2) : corvel::encodeTextLines (*lines, "\r\n");
    expect (corvel::writeDataReplacing (rewritten, favourites.file), "the favourites can be rewritten");

    const auto reread = readLines (favourites);
    expect (reread.has_value() && textsOf (*reread) == textsOf (*lines), "rewritten favourites read back as they were");
    expect (allWriteBackAsRead (*reread), "rewritten favourites can be rewritten again");
    return 0;
}
