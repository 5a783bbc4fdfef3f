// The file side of PresetManager: the preset folders, user preset files, the Default preset and
// the favourites file.

#include "framework/PresetManager.h"

#include "framework/ConfinedFiles.h"
#include "framework/CorvelIds.h"
#include "framework/FileMoves.h"
#include "framework/SafeXml.h"
#include "framework/Snapshots.h"
#include "framework/TextLines.h"
#include "framework/Trash.h"
#include "framework/UserFolders.h"

namespace corvel
{
namespace
{
    constexpr const char* vendorFolderName = "Tamsel Engineering";
    constexpr const char* userPresetFolderName = "Presets";
    constexpr const char* favouritesFileName = "Favourites.txt";
    constexpr int presetFormatVersion = 1;

    // File systems limit a file name, not a path, to 255 bytes. A preset is written through a
    // hidden sibling temporary named after it (".", the name, ".", eight hex digits, ".tmp" in place
    // of the extension), which must fit as well.
    constexpr size_t maxFileNameBytes = 255;
    constexpr size_t temporaryNameBytes = 16;

    const juce::Identifier pluginAttribute { "plugin" };
    const juce::Identifier formatVersionAttribute { "formatVersion" };
    const juce::Identifier descriptionAttribute { "description" };

    // Far above any list of favourites a user gathers (a key is a preset name and three characters).
    constexpr size_t maxFavouritesBytes = 1 << 20;

    bool createFolder (const juce::File& folder)
    {
        return folder.isDirectory() || folder.createDirectory().wasOk();
    }
} // namespace

//==============================================================================
template <typename Change>
bool PresetManager::updateFavourites (Change&& change)
{
    // A file that could not be read is never replaced: its favourites would be lost with it.
    if (! readFavourites())
        return false;

    if (! change (favourites))
        return true;

    if (writeFavourites())
        return true;

    // What could not be stored is not kept: memory stays the file's copy.
    readFavourites();
    return false;
}

juce::File PresetManager::getRootFolder() const
{
    return UserFolders::documents()
        .getChildFile (vendorFolderName)
        .getChildFile (shortName);
}

juce::File PresetManager::getUserPresetFolder() const
{
    return getRootFolder().getChildFile (userPresetFolderName);
}

juce::File PresetManager::getDefaultFile() const
{
    return getRootFolder().getChildFile (juce::String (defaultName) + fileExtension);
}

juce::File PresetManager::getFavouritesFile() const
{
    return getRootFolder().getChildFile (favouritesFileName);
}

juce::String PresetManager::legalPresetName (const juce::String& typedName)
{
    juce::String withoutControls;

    for (auto character : typedName.trim())
        if (character >= 0x20)
            withoutControls += juce::String::charToString (character);

    // The library's legal names keep 128 characters too, but the limit is the state's: it is not left to the library.
    auto name = juce::File::createLegalFileName (withoutControls).substring (0, maxNameCharacters);
    const auto maxNameBytes = maxFileNameBytes - temporaryNameBytes - juce::String (fileExtension).getNumBytesAsUTF8();

    while (name.getNumBytesAsUTF8() > maxNameBytes)
        name = name.dropLastCharacters (1);

    return name;
}

juce::Array<juce::File> PresetManager::getUserFolders() const
{
    return { getRootFolder(), getUserPresetFolder() };
}

juce::ValueTree PresetManager::readPresetFile (const juce::File& file) const
{
    if (const auto xml = SafeXml::parseFile (file, getUserFolders()))
        return SafeXml::toValueTree (*xml);

    return {};
}

//==============================================================================
bool PresetManager::hasUserDefault() const
{
    return getDefaultFile().existsAsFile();
}

void PresetManager::applyUserDefault()
{
    resetParametersToDefaults (state);

    if (const auto tree = readPresetFile (getDefaultFile()); tree.isValid())
        applySnapshot (state, tree);
}

juce::ValueTree PresetManager::createPresetTree (const juce::String& description)
{
    auto tree = captureSnapshot (state);
    tree.setProperty (pluginAttribute, shortName, nullptr);
    tree.setProperty (formatVersionAttribute, presetFormatVersion, nullptr);

    if (description.isNotEmpty())
        tree.setProperty (descriptionAttribute, description, nullptr);

    tree.setProperty (ids::savedBy, ids::writerVersion, nullptr);
    return tree;
}

bool PresetManager::writePresetTree (const juce::ValueTree& tree, const juce::File& file) const
{
    // Written through a hidden temporary without the preset extension, so a failed write never
    // leaves half a preset, and a rescan during the save never lists the temporary.
    const auto xml = tree.createXml();
    return xml != nullptr && writeXmlReplacing (*xml, file);
}

bool PresetManager::saveAsDefault()
{
    const auto tree = createPresetTree ({});

    if (! createFolder (getRootFolder()) || ! writePresetTree (tree, getDefaultFile()))
        return false;

    referenceLoaded = false;
    return true;
}

bool PresetManager::deleteUserDefault()
{
    referenceLoaded = false;
    return moveToTrash (getDefaultFile());
}

bool PresetManager::isReservedForUserPresets (const juce::String& fileName)
{
    return fileName.equalsIgnoreCase (defaultName) || fileName.equalsIgnoreCase (initName);
}

juce::String PresetManager::otherPresetReplacedBySaving (const juce::String& name) const
{
    const auto fileName = legalPresetName (name);

    if (fileName.isEmpty() || isReservedForUserPresets (fileName))
        return {};

    // The file the save would write, asked for as the file system stores names: where it ignores letter case,
    // "batch 100" finds "Batch 100".
    const auto target = getUserPresetFolder().getChildFile (fileName + fileExtension);

    if (! target.existsAsFile())
        return {};

    const auto identifier = target.getFileIdentifier();
    const auto isTarget = [&] (const Entry& entry)
    {
        return ! entry.isFactory && (entry.file == target || (identifier != 0 && entry.file.getFileIdentifier() == identifier));
    };

    if (juce::isPositiveAndBelow (currentIndex, (int) entries.size()))
        if (const auto& current = entries[(size_t) currentIndex]; current.name == getCurrentName() && isTarget (current))
            return {};

    for (const auto& entry : entries)
        if (isTarget (entry))
            return entry.name;

    return fileName;
}

bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& description)
{
    const auto fileName = legalPresetName (name);

    if (fileName.isEmpty() || isReservedForUserPresets (fileName))
        return false;

    const auto folder = getUserPresetFolder();

    if (! createFolder (folder))
        return false;

    if (! writePresetTree (createPresetTree (description), folder.getChildFile (fileName + fileExtension)))
        return false;

    state.state.setProperty (ids::presetName, fileName, nullptr);
    rescan();
    return true;
}

bool PresetManager::renameUserPreset (int index, const juce::String& newName)
{
    const auto result = renameUserPresetWithResult (index, newName);
    return result == RenameResult::renamed || result == RenameResult::renamedWithoutFavourite;
}

PresetManager::RenameResult PresetManager::renameUserPresetWithResult (int index, const juce::String& newName)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()) || entries[(size_t) index].isFactory)
        return RenameResult::notAUserPreset;

    const auto entry = entries[(size_t) index];
    const auto fileName = legalPresetName (newName);

    if (fileName.isEmpty() || isReservedForUserPresets (fileName))
        return RenameResult::noUsableName;

    const auto target = entry.file.getSiblingFile (fileName + fileExtension);

    // File::exists answers as the file system does, so on one that ignores letter case a name
    // differing only in case counts as taken. The move itself refuses a name taken meanwhile (by
    // another instance saving) rather than deleting that file.
    if (target.exists())
        return RenameResult::nameTaken;

    if (! moveWithoutReplacing (entry.file, target))
        return target.exists() ? RenameResult::nameTaken : RenameResult::moveFailed;

    const auto oldKey = "U:" + entry.name;
    const auto newKey = "U:" + fileName;

    // A file that cannot be read shows the favourites as last read: only a star shown there is known to be lost.
    const auto wasFavourite = favourites.contains (oldKey);

    const auto favouriteMoved = updateFavourites ([&] (juce::StringArray& keys)
    {
        const auto position = keys.indexOf (oldKey);

        if (position < 0)
            return false;

        keys.set (position, newKey);
        return true;
    });

    if (getCurrentName() == entry.name)
        state.state.setProperty (ids::presetName, fileName, nullptr);

    rescan();

    const auto starLeftBehind = ! favouriteMoved && (favouritesReadable || wasFavourite);
    return starLeftBehind ? RenameResult::renamedWithoutFavourite : RenameResult::renamed;
}

bool PresetManager::deleteUserPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()) || entries[(size_t) index].isFactory)
        return false;

    const auto entry = entries[(size_t) index];
    const auto moved = moveToTrash (entry.file);

    if (moved)
    {
        const auto key = "U:" + entry.name;

        updateFavourites ([&] (juce::StringArray& keys)
        {
            if (! keys.contains (key))
                return false;

            keys.removeString (key);
            return true;
        });
    }

    rescan();
    return moved;
}

//==============================================================================
bool PresetManager::readFavourites()
{
    const auto file = getFavouritesFile();

    // No file yet (a dangling link is a file that cannot be read): no favourites, and the first star makes it.
    if (! file.exists() && ! file.isSymbolicLink())
    {
        favourites.clear();
        favouriteLineBytes.clear();
        favouritesReadable = true;
        return true;
    }

    const auto bytes = readConfinedBytes (file, getUserFolders(), maxFavouritesBytes);
    favouritesReadable = bytes.has_value();

    if (! favouritesReadable)
        return false;

    favourites.clear();
    favouriteLineBytes.clear();

    for (auto& line : decodeTextLines (bytes->getData(), bytes->getSize()))
    {
        if (line.text.trim().isEmpty())
            continue;

        favourites.add (line.text);

        if (line.keptBytes.getSize() > 0)
            favouriteLineBytes[line.text] = std::move (line.keptBytes);
    }

    return true;
}

bool PresetManager::writeFavourites()
{
    if (! createFolder (getRootFolder()))
        return false;

    std::vector<TextLine> lines;

    for (const auto& key : favourites)
    {
        const auto kept = favouriteLineBytes.find (key);
        lines.push_back ({ key, kept != favouriteLineBytes.end() ? kept->second : juce::MemoryBlock() });
    }

    // Every line ends with CR LF, the last one included; an empty list is a single CR LF. Written through a hidden
    // temporary, so a failed write leaves the old file and no half-written one beside it.
    const auto data = lines.empty() ? juce::MemoryBlock ("\r\n", 2) : encodeTextLines (lines, "\r\n");
    return writeDataReplacing (data, getFavouritesFile());
}

bool PresetManager::isFavourite (int index) const
{
    const auto key = getKey (index);
    return key.isNotEmpty() && favourites.contains (key);
}

bool PresetManager::setFavourite (int index, bool on)
{
    const auto key = getKey (index);

    // The favourites file holds one key per line: a name with a line break in it (a legal file name
    // here, placed by hand) would come back as two keys and lose the favourite, so it is never stored.
    if (key.isEmpty() || key.containsAnyOf ("\r\n"))
        return false;

    const auto before = favourites;

    const auto stored = updateFavourites ([&] (juce::StringArray& keys)
    {
        if (keys.contains (key) == on)
            return false;

        if (on)
            keys.add (key);
        else
            keys.removeString (key);

        return true;
    });

    if (favourites != before)
        sendChangeMessage();

    return stored;
}
} // namespace corvel
