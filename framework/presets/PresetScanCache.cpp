#include "framework/presets/PresetScanCache.h"

#include "framework/files/SafeXml.h"

namespace corvel
{
PresetScanCache& PresetScanCache::getInstance()
{
    static PresetScanCache instance;
    return instance;
}

std::vector<PresetScanCache::Listing> PresetScanCache::describe (const juce::File& folder,
                                                                 const juce::Array<juce::File>& files,
                                                                 const ConfinedFolders& confinement)
{
    const auto key = folder.getFullPathName();
    FolderRecords known;

    {
        const std::scoped_lock lock (mutex);

        if (const auto found = folders.find (key); found != folders.end())
            known = found->second;
    }

    // Files are read outside the lock: another instance scanning meanwhile reads what it needs
    // itself, and whichever stores last keeps a record as valid as the other's.
    FolderRecords seen;
    std::vector<Listing> listings;

    for (const auto& file : files)
    {
        const auto stamp = confinement.stampOf (file);

        if (! stamp.has_value())
            continue;

        const auto path = file.getFullPathName();
        const auto found = known.find (path);
        const auto unchanged = found != known.end() && found->second.stamp == *stamp;
        const auto record = unchanged ? found->second : read (file, *stamp, confinement);

        seen[path] = record;
        listings.push_back ({ file, record.description, record.readable });
    }

    const std::scoped_lock lock (mutex);
    folders[key] = std::move (seen);
    return listings;
}

PresetScanCache::Record PresetScanCache::read (const juce::File& file, const FileStamp& stamp,
                                               const ConfinedFolders& confinement)
{
    // A file that could never be loaded shows no description of a preset it does not give.
    if (stamp.bytes > static_cast<juce::int64> (SafeXml::maxDocumentBytes))
        return { stamp, {}, false };

    ++filesRead;

    // Mended as a load mends the whole file, so the list shows the description the preset gives.
    // A stamp does not tell whether the file may be opened (its permissions, or a FIFO swapped in
    // since): the read does.
    const auto head = confinement.readTextHead (file, maxHeadBytes, IllFormedUtf8::replace);

    if (! head.has_value())
        return { stamp, {}, false };

    if (const auto root = SafeXml::parseRootStartTag (*head))
        return { stamp, root->getStringAttribute ("description").substring (0, maxDescriptionCharacters), true };

    return { stamp, {}, true };
}

void PresetScanCache::clear()
{
    const std::scoped_lock lock (mutex);
    folders.clear();
}
} // namespace corvel
