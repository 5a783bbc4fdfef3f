// The file side of PresetManager: the preset folders, user preset files, the Default preset and
// the favourites file.

#include "framework/presets/PresetManager.h"

#include "framework/files/ConfinedFiles.h"
#include "framework/files/FileMoves.h"
#include "framework/files/SafeXml.h"
#include "framework/files/TextLines.h"
#include "framework/files/UserFolders.h"
#include "framework/presets/Trash.h"
#include "framework/state/CorvelIds.h"
#include "framework/state/Snapshots.h"

#include <algorithm>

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

    /** False for the empty File that stands for no folder at all (no usable home). */
    bool createFolder (const juce::File& folder)
    {
        return folder != juce::File() && (folder.isDirectory() || folder.createDirectory().wasOk());
    }

    /** The first line holding `key`, whichever its spelling in the file. */
    auto findLineOf (std::vector<TextLine>& lines, const juce::String& key)
    {
        return std::find_if (lines.begin(), lines.end(), [&] (const TextLine& line) { return line.text == key; });
    }

    /** Removes every line holding `key`, each spelling of it included; false when there was none. */
    bool removeLinesOf (std::vector<TextLine>& lines, const juce::String& key)
    {
        return std::erase_if (lines, [&] (const TextLine& line) { return line.text == key; }) > 0;
    }
} // namespace

//==============================================================================
template <typename Change>
PresetManager::FavouriteResult PresetManager::updateFavourites (Change&& change)
{
    // A file that could not be read is never replaced: its favourites would be lost with it.
    if (! readFavourites())
        return FavouriteResult::fileUnreadable;

    auto lines = favouriteLines;

    if (! change (lines))
        return FavouriteResult::stored;

    return storeFavouriteLines (std::move (lines));
}

juce::File PresetManager::getRootFolder() const
{
    // Without a usable home there is no Documents folder: no path is built on the empty one, which
    // would put the presets at the file system's root.
    const auto documents = UserFolders::documents();

    if (documents == juce::File())
        return {};

    return documents.getChildFile (vendorFolderName).getChildFile (shortName);
}

bool PresetManager::hasUserFolders() const
{
    return getRootFolder() != juce::File();
}

juce::File PresetManager::getUserPresetFolder() const
{
    return childOfRoot (userPresetFolderName);
}

juce::File PresetManager::getDefaultFile() const
{
    return childOfRoot (juce::String (defaultName) + fileExtension);
}

juce::File PresetManager::getFavouritesFile() const
{
    return childOfRoot (favouritesFileName);
}

juce::File PresetManager::childOfRoot (const juce::String& name) const
{
    const auto root = getRootFolder();
    return root == juce::File() ? juce::File() : root.getChildFile (name);
}

const PresetManager::Entry* PresetManager::findUserPreset (const juce::String& name) const
{
    const auto found = std::find_if (entries.begin(), entries.end(), [&] (const Entry& entry)
    {
        return ! entry.isFactory && entry.name == name;
    });

    return found != entries.end() ? &*found : nullptr;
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

    if (fileName.isEmpty() || isReservedForUserPresets (fileName) || ! hasUserFolders())
        return {};

    const auto isCurrent = [&] (const Entry& entry)
    {
        return juce::isPositiveAndBelow (currentIndex, (int) entries.size())
               && &entries[(size_t) currentIndex] == &entry && entry.name == getCurrentName();
    };

    // The save writes over the listed file of that name ("Twin.CORVELPRESET" too), so that is the preset replaced.
    if (const auto* listed = findUserPreset (fileName))
        return isCurrent (*listed) ? juce::String() : listed->name;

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
        if (const auto& current = entries[(size_t) currentIndex]; isCurrent (current) && isTarget (current))
            return {};

    for (const auto& entry : entries)
        if (isTarget (entry))
            return entry.name;

    return fileName;
}

bool PresetManager::saveUserPreset (const juce::String& name, const juce::String& description)
{
    return saveUserPresetWithResult (name, description) == SaveResult::saved;
}

PresetManager::SaveResult PresetManager::saveUserPresetWithResult (const juce::String& name,
                                                                   const juce::String& description)
{
    const auto fileName = legalPresetName (name);

    if (fileName.isEmpty() || isReservedForUserPresets (fileName))
        return SaveResult::noUsableName;

    if (! hasUserFolders())
        return SaveResult::noUserFolders;

    const auto folder = getUserPresetFolder();

    if (! createFolder (folder))
        return SaveResult::folderNotCreated;

    // The listed preset of that name is written over where it is: a new file under the written spelling beside
    // "Twin.CORVELPRESET" would be listed in its place and hide the user's own preset.
    const auto* listed = findUserPreset (fileName);
    const auto target = listed != nullptr ? listed->file : folder.getChildFile (fileName + fileExtension);

    if (! writePresetTree (createPresetTree (description), target))
        return SaveResult::writeFailed;

    setCurrentName (fileName, userOrigin);
    rescan();
    return SaveResult::saved;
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

    // A listed preset holds the name whatever the spelling of its extension: a "Twin.corvelpreset"
    // beside "Twin.CORVELPRESET" would hide it. File::exists answers as the file system does, so on
    // one that ignores letter case a name differing only in case counts as taken. The move itself
    // refuses a name taken meanwhile (by another instance saving) rather than deleting that file.
    if (findUserPreset (fileName) != nullptr || target.exists())
        return RenameResult::nameTaken;

    if (! moveWithoutReplacing (entry.file, target))
        return target.exists() ? RenameResult::nameTaken : RenameResult::moveFailed;

    const auto oldKey = "U:" + entry.name;
    const auto newKey = "U:" + fileName;

    // A file that cannot be read shows the favourites as last read: only a star shown there is known to be lost.
    const auto wasFavourite = favourites.contains (oldKey);

    const auto renameKey = [&] (std::vector<TextLine>& lines)
    {
        const auto line = findLineOf (lines, oldKey);

        if (line == lines.end())
            return false;

        *line = { newKey, {} };
        return true;
    };

    const auto favouriteMoved = updateFavourites (renameKey) == FavouriteResult::stored;

    if (isNamedByState (entry, getCurrentName()))
        setCurrentName (fileName, userOrigin);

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
        updateFavourites ([&] (std::vector<TextLine>& lines) { return removeLinesOf (lines, key); });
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
        favouriteLines.clear();
        favouritesReadable = true;
        favouritesRewritable = true;
        return true;
    }

    const auto bytes = readConfinedBytes (file, getUserFolders(), maxFavouritesBytes);
    favouritesReadable = bytes.has_value();

    if (! favouritesReadable)
        return false;

    favourites.clear();
    favouriteLines.clear();
    favouritesRewritable = true;

    for (auto& line : decodeTextLines (bytes->getData(), bytes->getSize()))
    {
        if (line.text.trim().isEmpty())
            continue;

        // Shown as read, so a star whose key matches still shows; but the file is rewritten only when every line
        // it keeps comes back as its own bytes. A file read in the wrong encoding would otherwise be replaced by
        // what that reading made of its keys.
        favouritesRewritable = favouritesRewritable && line.writesBackAsRead;
        favourites.add (line.text);
        favouriteLines.push_back (std::move (line));
    }

    return true;
}

PresetManager::FavouriteResult PresetManager::storeFavouriteLines (std::vector<TextLine> lines)
{
    if (! favouritesReadable)
        return FavouriteResult::fileUnreadable;

    if (! favouritesRewritable)
        return FavouriteResult::fileNotRewritable;

    // Every line ends with CR LF, the last one included; an empty list is a single CR LF.
    const auto data = lines.empty() ? juce::MemoryBlock ("\r\n", 2) : encodeTextLines (lines, "\r\n");

    // A file the reader refuses would show no stars in any instance and refuse every further star.
    if (data.getSize() > maxFavouritesBytes)
        return FavouriteResult::tooLarge;

    // Written through a hidden temporary, so a failed write leaves the old file and no half-written one beside it.
    if (! createFolder (getRootFolder()) || ! writeDataReplacing (data, getFavouritesFile()))
        return FavouriteResult::writeFailed;

    favourites.clear();

    for (const auto& line : lines)
        favourites.add (line.text);

    favouriteLines = std::move (lines);
    return FavouriteResult::stored;
}

bool PresetManager::writeFavourites()
{
    return storeFavouriteLines (favouriteLines) == FavouriteResult::stored;
}

bool PresetManager::isFavourite (int index) const
{
    const auto key = getKey (index);
    return key.isNotEmpty() && favourites.contains (key);
}

PresetManager::FavouriteResult PresetManager::setFavouriteWithResult (int index, bool on)
{
    const auto key = getKey (index);

    if (key.isEmpty())
        return FavouriteResult::notAPreset;

    // The favourites file holds one key per line: a name with a line break in it (a legal file name
    // here, placed by hand) would come back as two keys and lose the favourite, so it is never stored.
    if (key.containsAnyOf ("\r\n"))
        return FavouriteResult::nameHoldsLineBreak;

    const auto before = favourites;

    const auto setStar = [&] (std::vector<TextLine>& lines)
    {
        if ((findLineOf (lines, key) != lines.end()) == on)
            return false;

        if (on)
            lines.push_back ({ key, {} });
        else
            removeLinesOf (lines, key);

        return true;
    };

    const auto result = updateFavourites (setStar);

    if (favourites != before)
        sendChangeMessage();

    return result;
}

bool PresetManager::setFavourite (int index, bool on)
{
    return setFavouriteWithResult (index, on) == FavouriteResult::stored;
}
} // namespace corvel
