#pragma once

#include "framework/files/TextLines.h"
#include "framework/presets/FactoryPreset.h"
#include "framework/state/ScopedUndoTransaction.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace corvel
{
/** One product's presets: the factory presets, then the user presets found in the preset folder.

    It builds the preset browser's rows, loads presets as named undo transactions, remembers the
    current preset by name in the state tree ("presetName", with "presetOrigin" saying which list it
    came from; both never through the undo manager) and
    tells whether the parameters still equal the loaded preset (the edited mark). It also owns the
    preset files, the favourites file and the user's Default preset. Message thread only.
*/
class PresetManager : public juce::ChangeBroadcaster,
                      private juce::AsyncUpdater
{
public:
    struct Entry
    {
        juce::String name;           // for user presets the file name without extension
        juce::String category;       // "User" for user presets
        bool isFactory = false;
        int factoryIndex = -1;
        juce::File file;
        juce::String description;
    };

    struct ListRow
    {
        bool isHeader = false;
        juce::String text;
        int entryIndex = -1;
    };

    static constexpr const char* fileExtension = ".corvelpreset";
    static constexpr const char* defaultName = "Default";
    static constexpr const char* initName = "Init";

    /** The values of "presetOrigin": a user preset saved under a factory preset's name must not be
        taken for it when a project reopens. A state without the property (older ones, and the
        Default and Init, which are in no list) finds its preset by name alone, the last entry of
        that name winning. */
    static constexpr const char* factoryOrigin = "factory";
    static constexpr const char* userOrigin = "user";
    static bool isPresetOrigin (const juce::String& text) { return text == factoryOrigin || text == userOrigin; }

    /** The one limit of a preset's name wherever it is read, stored or offered: legal names keep at most this
        many characters, the state stores no longer one, and a file with a longer name is not listed. */
    static constexpr int maxNameCharacters = 128;

    /** Applies the user's Default file when there is one and clears the undo history, so a fresh
        instance starts from it without an undo step. `listener` hears each later load begin (see
        ScopedUndoTransaction); it and `undoManager` may be null. */
    PresetManager (juce::AudioProcessorValueTreeState& state,
                   const juce::String& shortName,
                   std::vector<FactoryPreset> factoryPresets,
                   juce::UndoManager* undoManager,
                   SettingsReplacementListener* listener);

    ~PresetManager() override;

    //==============================================================================
    void rescan();

    /** The files of the preset folder the last rescan left out, by why. */
    struct UnlistedFiles
    {
        int unusableNames = 0; // not well-formed UTF-8, or longer than maxNameCharacters
        int nameTwins = 0;     // another file listed has the name, its extension in other letters

        int total() const noexcept { return unusableNames + nameTwins; }
    };

    const UnlistedFiles& getUnlistedFiles() const noexcept { return unlistedFiles; }
    int getNumUnlistedFiles() const noexcept { return unlistedFiles.total(); }

    std::vector<ListRow> buildList (const juce::String& searchText) const;
    std::vector<int> search (const juce::String& text) const;
    static juce::String getCategory (const Entry& entry);
    juce::String getKey (int index) const;

    juce::String getCurrentName() const;
    bool isEdited();

    /** False when the entry is outside the list or its file could not be read; nothing changed then. */
    bool loadPreset (int index);
    void loadDefault();
    void loadInit();
    void revert();
    void step (int delta);

    /** A restored host state changed "presetName": finds `currentIndex` again on the message
        thread, so Previous and Next step from the preset the header shows. Any thread. */
    void stateRestored();

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    int getNumEntries() const noexcept { return (int) entries.size(); }
    int getCurrentIndex() const noexcept { return currentIndex; }

    //==============================================================================
    // Files, favourites and the Default preset.

    /** False without a usable home: there is then no preset folder, so no user preset, favourite or
        Default file is read or written, and the factory presets are the whole list. */
    bool hasUserFolders() const;

    /** The preset root and the files in it; empty Files when hasUserFolders() is false. */
    juce::File getRootFolder() const;
    juce::File getUserPresetFolder() const;
    juce::File getDefaultFile() const;
    juce::File getFavouritesFile() const;

    bool hasUserDefault() const;
    void applyUserDefault();
    bool saveAsDefault();
    bool deleteUserDefault();

    bool saveUserPreset (const juce::String& name, const juce::String& description);

    /** What a save did, or why it did nothing (nothing changed then). */
    enum class SaveResult
    {
        saved,
        noUsableName,     // nothing left of the name, or "Default" or "Init"
        noUserFolders,    // the account has no home to keep user presets in
        folderNotCreated, // the presets folder is missing and could not be made
        writeFailed       // the folder or the file could not be written
    };

    /** Saves as saveUserPreset does and says how it went. */
    SaveResult saveUserPresetWithResult (const juce::String& name, const juce::String& description);
    bool renameUserPreset (int index, const juce::String& newName);

    /** What a rename did, or why it did nothing. */
    enum class RenameResult
    {
        renamed,
        renamedWithoutFavourite, // renamed, but the favourites file could not be read or written: the star stayed behind
        notAUserPreset,
        noUsableName, // nothing left of the name, or "Default" or "Init"
        nameTaken,
        moveFailed
    };

    /** Renames as renameUserPreset does and says how it went. */
    RenameResult renameUserPresetWithResult (int index, const juce::String& newName);
    bool deleteUserPreset (int index);

    /** The largest favourites file that is read, and so the largest that is written. Far above any list of
        favourites a user gathers (a key is a preset name and two characters). */
    static constexpr size_t maxFavouritesBytes = 1 << 20;

    /** False when the favourites file exists but cannot be read (too large, a link out of the folder, not a
        regular file); the favourites are then as last read, and no change rewrites the file. */
    bool readFavourites();

    /** Stores the favourites as last read; false when that is refused (see FavouriteResult) or fails. */
    bool writeFavourites();
    bool canReadFavourites() const noexcept { return favouritesReadable; }

    /** False when the favourites file was read but holds lines that would not be written back as they are (see
        FavouriteResult::fileNotRewritable): its stars show, but no change rewrites it. */
    bool canRewriteFavourites() const noexcept { return favouritesRewritable; }
    bool isFavourite (int index) const;

    /** What a change of the favourites did, or why it did nothing. Whenever it is not `stored`, the file and the
        favourites are as they were on disk. */
    enum class FavouriteResult
    {
        stored, // or nothing needed storing
        notAPreset,
        nameHoldsLineBreak, // one key per line: the key would come back as two
        fileUnreadable,     // too large, a link out of the folder, not a regular file
        fileNotRewritable,  // not saved as UTF-8 text: its lines would not be written back as they were read
        tooLarge,           // the file would grow past what is read back
        writeFailed         // the folder could not be created or the file not replaced
    };

    /** Sets a star as setFavourite does and says how it went. */
    FavouriteResult setFavouriteWithResult (int index, bool on);

    /** False when the star could not be stored; the favourites are then as the file has them. */
    bool setFavourite (int index, bool on);
    const juce::StringArray& getFavourites() const noexcept { return favourites; }

    /** The name a preset file gets for a typed name: trimmed, without the characters file systems
        refuse or that are control characters, short enough for a 255-byte file name with the
        extension. Empty when nothing usable is left. */
    static juce::String legalPresetName (const juce::String& typedName);

    /** "Default" and "Init" mean the Default preset and every default; no user preset takes them. */
    static bool isReservedName (const juce::String& name);

    /** A name no user preset is saved or renamed to: "Default" or "Init" in any capitalisation, which would look
        like the Default preset or every default in the header. */
    static bool isReservedForUserPresets (const juce::String& fileName);

    /** The name of the user preset whose file saving under `name` would replace, empty when there is none or when
        it is the loaded preset itself (saving it again under its own name). A listed preset of that name is the one
        replaced, whatever the letter case of its file's extension. */
    juce::String otherPresetReplacedBySaving (const juce::String& name) const;

private:
    /** Loads an entry as `loadPreset` does; false when it could not be read and nothing changed. */
    bool loadEntry (int index);
    void setCurrent (int index, const Entry& entry);
    void setCurrentName (const juce::String& name, const juce::String& origin);

    /** Whether the entry is the one the state's name and origin stand for (by name alone without an origin). */
    bool isNamedByState (const Entry& entry, const juce::String& name) const;
    bool loadReference (const juce::String& name);
    void findCurrentIndexByName();
    void loadFallback (const juce::String& transactionName, bool applyDefaultFile, const juce::String& newName);
    juce::ValueTree createPresetTree (const juce::String& description);
    bool writePresetTree (const juce::ValueTree& tree, const juce::File& file) const;

    /** Another instance may have changed the favourites file: apply `change` to the lines on disk, so
        one instance never erases another's favourites. Stores them when `change` returns true. */
    template <typename Change>
    FavouriteResult updateFavourites (Change&& change);

    /** Replaces the favourites file with `lines` and takes them as the favourites, unless the file as read may
        not be rewritten or the result would be more than the reader accepts. */
    FavouriteResult storeFavouriteLines (std::vector<TextLine> lines);

    juce::File childOfRoot (const juce::String& name) const;

    /** The listed user preset of exactly that name, whichever spelling of the extension its file has; null when
        there is none. A name is taken while one is listed: a file under the written spelling beside it would hide
        it from the list. */
    const Entry* findUserPreset (const juce::String& name) const;

    /** The folders whose files the manager reads: the preset root and its "Presets" folder. */
    juce::Array<juce::File> getUserFolders() const;

    /** A preset file's tree; invalid when the file is missing, not a regular file inside the user's
        folders, too large or not a sound document (see SafeXml). */
    juce::ValueTree readPresetFile (const juce::File& file) const;

    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager* undoManager;
    SettingsReplacementListener* listener;
    juce::String shortName;
    juce::String referenceName;
    juce::String referenceOrigin;
    int referenceIndex = -1;
    bool referenceLoaded = false;
    std::map<juce::String, float> referenceValues;
    std::vector<FactoryPreset> factoryPresets;
    std::vector<Entry> entries;
    juce::StringArray favourites;         // the texts of favouriteLines
    std::vector<TextLine> favouriteLines; // the file's lines as read, blank ones left out
    bool favouritesReadable = true;
    bool favouritesRewritable = true;
    int currentIndex = -1;
    UnlistedFiles unlistedFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace corvel
