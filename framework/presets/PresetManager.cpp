#include "framework/presets/PresetManager.h"

#include "framework/files/ConfinedFiles.h"
#include "framework/files/FolderListing.h"
#include "framework/presets/PresetScanCache.h"
#include "framework/state/CorvelIds.h"
#include "framework/state/Snapshots.h"

#include <algorithm>
#include <cmath>

namespace corvel
{
namespace
{
    // The edited mark ignores differences a knob cannot show; a twentieth of a percent of the range.
    constexpr float editedTolerance = 5.0e-4f;

    const juce::String userCategory { "User" };
    const juce::String factoryCategory { "Factory" };

    /** Of files with one name ("Twin.corvelpreset" and "Twin.CORVELPRESET", where the file system
        tells letter case apart), keeps one: the state, a favourite's key and a save know a preset
        by its name alone, so two entries of it could never be told apart. A file that cannot be
        read never hides one that can (a dangling link left beside the user's own preset), and is
        no twin: the user has one preset of that name, or none that loads. Of the others, the file
        a save writes, with the extension as written here, is kept; else the first. Returns how
        many readable files went. */
    int keepOnePresetPerName (std::vector<PresetScanCache::Listing>& listings)
    {
        const juce::String writtenExtension (PresetManager::fileExtension);
        const auto rank = [&] (const PresetScanCache::Listing& listing)
        {
            return (listing.readable ? 2 : 0) + (listing.file.getFileExtension() == writtenExtension ? 1 : 0);
        };

        std::map<juce::String, size_t> keptByName;
        std::vector<PresetScanCache::Listing> kept;
        int twins = 0;

        for (auto& listing : listings)
        {
            const auto name = listing.file.getFileNameWithoutExtension();
            const auto [found, isFirst] = keptByName.try_emplace (name, kept.size());

            if (isFirst)
            {
                kept.push_back (std::move (listing));
                continue;
            }

            auto& held = kept[found->second];
            const auto replaces = rank (listing) > rank (held);

            if (replaces ? held.readable : listing.readable)
                ++twins;

            if (replaces)
                held = std::move (listing);
        }

        listings = std::move (kept);
        return twins;
    }

    std::map<juce::String, float> storedValuesOf (const juce::ValueTree& tree)
    {
        std::map<juce::String, float> values;

        for (const auto& child : tree)
            if (const auto value = readStoredValue (child.getProperty (ids::value)))
                values[child.getProperty (ids::id).toString()] = *value;

        return values;
    }
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& stateIn,
                              const juce::String& shortNameIn,
                              std::vector<FactoryPreset> factoryPresetsIn,
                              juce::UndoManager* undoManagerIn,
                              SettingsReplacementListener* listenerIn)
    : state (stateIn),
      undoManager (undoManagerIn),
      listener (listenerIn),
      shortName (shortNameIn),
      factoryPresets (std::move (factoryPresetsIn))
{
    rescan();
    readFavourites();

    if (hasUserDefault())
    {
        applyUserDefault();

        if (undoManager != nullptr)
            undoManager->clearUndoHistory();
    }
}

PresetManager::~PresetManager()
{
    cancelPendingUpdate();
}

//==============================================================================
void PresetManager::rescan()
{
    entries.clear();
    referenceLoaded = false;

    for (int i = 0; i < (int) factoryPresets.size(); ++i)
    {
        const auto& preset = factoryPresets[(size_t) i];
        entries.push_back ({ preset.name, preset.category, true, i, {}, preset.description });
    }

    unlistedFiles = {};

    if (const auto folder = getUserPresetFolder(); folder.isDirectory())
    {
        auto found = FolderListing::filesWithExtension (folder, fileExtension);
        auto& files = found.files;

        // A name longer than the state keeps could be loaded but never found again once the project
        // reopens (the header would show the cut name, Save would offer it): such a file is left out
        // with those whose names are not text, and the browser says how many there are.
        const auto tooLong = files.removeIf ([] (const juce::File& file)
        {
            return file.getFileNameWithoutExtension().length() > maxNameCharacters;
        });

        unlistedFiles.unusableNames = found.unreadableNames + tooLong;

        // Paths that differ only in letter case are ordered by their code points, so the list, and
        // which of two twins below is listed, never depends on the order the system lists them in.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            const auto order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
            return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
        });

        // "Default" and "Init" name the Default preset and every default; a file of that name
        // placed here by hand could never be told apart from them by the name the state keeps,
        // so it is no entry: no click, step or revert can make it current.
        files.removeIf ([] (const juce::File& file) { return isReservedName (file.getFileNameWithoutExtension()); });

        // FIFOs, devices, dangling links and links out of the user's folders are no presets: reading
        // one could block for good or show another file's content. Only the head of a changed file
        // is read here; a preset is parsed in full when it is loaded. They go before twins are
        // weighed, so none of them ever hides a preset of its name.
        const ConfinedFolders confinement (getUserFolders());
        auto listings = PresetScanCache::getInstance().describe (folder, files, confinement);

        unlistedFiles.nameTwins = keepOnePresetPerName (listings);

        for (const auto& listing : listings)
            entries.push_back ({ listing.file.getFileNameWithoutExtension(), userCategory, false, -1, listing.file,
                                 listing.description });
    }

    findCurrentIndexByName();
    sendChangeMessage();
}

void PresetManager::findCurrentIndexByName()
{
    const auto name = getCurrentName();
    currentIndex = -1;

    // "Default" and "Init" are never list entries (rescan leaves out files of those names), so
    // Previous and Next step from the ends of the list, not from a file the header does not mean.
    if (isReservedName (name))
        return;

    for (int i = (int) entries.size(); --i >= 0;)
    {
        if (isNamedByState (entries[(size_t) i], name))
        {
            currentIndex = i;
            return;
        }
    }
}

void PresetManager::stateRestored()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void PresetManager::handleAsyncUpdate()
{
    findCurrentIndexByName();
    sendChangeMessage();
}

//==============================================================================
std::vector<int> PresetManager::search (const juce::String& text) const
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    juce::StringArray tokens;
    tokens.addTokens (trimmed, " ", "\"");

    for (auto& token : tokens)
        token = token.removeCharacters ("\"");

    std::vector<int> result;

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& entry = entries[(size_t) i];
        const auto haystack = entry.name + " " + entry.category + " " + entry.description;

        const auto matches = std::all_of (tokens.begin(), tokens.end(), [&] (const juce::String& token)
        {
            return token.isEmpty() || haystack.containsIgnoreCase (token);
        });

        if (matches)
            result.push_back (i);
    }

    return result;
}

std::vector<PresetManager::ListRow> PresetManager::buildList (const juce::String& searchText) const
{
    std::vector<ListRow> rows;

    const auto presetRow = [this] (int index) { return ListRow { false, entries[(size_t) index].name, index }; };
    const auto header = [] (const juce::String& text) { return ListRow { true, text, -1 }; };

    if (searchText.trim().isNotEmpty())
    {
        auto indices = search (searchText);
        std::stable_partition (indices.begin(), indices.end(), [this] (int index) { return isFavourite (index); });

        if (indices.empty())
            rows.push_back (header ("No presets match"));
        else
            rows.push_back (header (juce::String ((int) indices.size()) + (indices.size() == 1 ? " preset" : " presets")));

        for (auto index : indices)
            rows.push_back (presetRow (index));

        return rows;
    }

    std::vector<int> favouriteIndices;

    for (int i = 0; i < (int) entries.size(); ++i)
        if (isFavourite (i))
            favouriteIndices.push_back (i);

    if (! favouriteIndices.empty())
    {
        rows.push_back (header ("Favourites"));

        for (auto index : favouriteIndices)
            rows.push_back (presetRow (index));
    }

    juce::StringArray categories;

    for (const auto& entry : entries)
        categories.addIfNotAlreadyThere (getCategory (entry));

    for (const auto& category : categories)
    {
        rows.push_back (header (category));

        for (int i = 0; i < (int) entries.size(); ++i)
            if (getCategory (entries[(size_t) i]) == category)
                rows.push_back (presetRow (i));
    }

    return rows;
}

juce::String PresetManager::getCategory (const Entry& entry)
{
    return entry.category.isEmpty() ? factoryCategory : entry.category;
}

juce::String PresetManager::getKey (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return {};

    const auto& entry = entries[(size_t) index];
    return (entry.isFactory ? "F:" : "U:") + entry.name;
}

juce::String PresetManager::getCurrentName() const
{
    return state.state.getProperty (ids::presetName, defaultName).toString();
}

bool PresetManager::isNamedByState (const Entry& entry, const juce::String& name) const
{
    if (entry.name != name)
        return false;

    const auto origin = state.state.getProperty (ids::presetOrigin).toString();

    if (origin == factoryOrigin)
        return entry.isFactory;

    if (origin == userOrigin)
        return ! entry.isFactory;

    return true;
}

void PresetManager::setCurrentName (const juce::String& name, const juce::String& origin)
{
    state.state.setProperty (ids::presetName, name, nullptr);

    if (origin.isEmpty())
        state.state.removeProperty (ids::presetOrigin, nullptr);
    else
        state.state.setProperty (ids::presetOrigin, origin, nullptr);
}

bool PresetManager::isReservedName (const juce::String& name)
{
    return name == defaultName || name == initName;
}

//==============================================================================
bool PresetManager::loadPreset (int index)
{
    return loadEntry (index);
}

bool PresetManager::loadEntry (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return false;

    const auto entry = entries[(size_t) index];
    juce::ValueTree userTree;

    if (! entry.isFactory)
    {
        // A file that cannot be read is not made current: the header would name settings that were
        // never loaded, and a later save or revert would act on that false name.
        userTree = readPresetFile (entry.file);

        if (! userTree.isValid())
            return false;
    }

    {
        const ScopedUndoTransaction transaction (listener, undoManager, "Load preset");
        const auto kept = captureGlobalParameters (state, shortName, true);

        resetParametersToDefaults (state);

        if (entry.isFactory)
        {
            for (const auto& value : factoryPresets[(size_t) entry.factoryIndex].values)
            {
                auto* parameter = findRangedParameter (state, value.id);

                if (parameter != nullptr && std::isfinite (value.value))
                    setWithGesture (*parameter, parameter->convertTo0to1 (value.value));
            }
        }
        else
        {
            applySnapshot (state, userTree);
        }

        if (autoRelease::releaseNeedsMinimum (state))
            findRangedParameter (state, "release")->setValueNotifyingHost (0.0f);

        restoreKeptParameters (kept);
    }

    setCurrent (index, entry);
    return true;
}

void PresetManager::loadDefault()
{
    loadFallback ("Load default", true, defaultName);
}

void PresetManager::loadInit()
{
    loadFallback ("Load init", false, initName);
}

void PresetManager::loadFallback (const juce::String& transactionName, bool applyDefaultFile, const juce::String& newName)
{
    {
        const ScopedUndoTransaction transaction (listener, undoManager, transactionName);
        const auto kept = captureGlobalParameters (state, shortName, false);

        if (applyDefaultFile)
            applyUserDefault();
        else
            resetParametersToDefaults (state);

        restoreKeptParameters (kept);
    }

    currentIndex = -1;
    setCurrentName (newName, {}); // in no list
    sendChangeMessage();
}

void PresetManager::revert()
{
    const auto name = getCurrentName();

    if (name == initName)
    {
        loadInit();
        return;
    }

    // The entry the header stands for wins over an earlier one of the same name (a user preset
    // named like a factory preset).
    if (juce::isPositiveAndBelow (currentIndex, (int) entries.size()) && isNamedByState (entries[(size_t) currentIndex], name))
    {
        loadPreset (currentIndex);
        return;
    }

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        if (isNamedByState (entries[(size_t) i], name))
        {
            loadPreset (i);
            return;
        }
    }

    loadDefault();
}

void PresetManager::step (int delta)
{
    const auto n = (int) entries.size();

    if (n == 0)
        return;

    const auto first = currentIndex < 0 ? (delta <= 0 ? n - 1 : 0)
                                        : (n + (currentIndex + delta) % n) % n;
    const auto direction = delta < 0 || (currentIndex < 0 && delta == 0) ? -1 : 1;

    // An entry that cannot be loaded is passed over, so one broken file never stops Previous and
    // Next; each entry is tried at most once, and with nothing loadable the current preset stays.
    for (int tried = 0; tried < n; ++tried)
    {
        const auto index = (first + direction * tried % n + n) % n;

        if (tried > 0 && index == currentIndex)
            return;

        if (loadEntry (index))
            return;
    }
}

void PresetManager::setCurrent (int index, const Entry& entry)
{
    currentIndex = index;
    setCurrentName (entry.name, entry.isFactory ? factoryOrigin : userOrigin);
    sendChangeMessage();
}

//==============================================================================
bool PresetManager::loadReference (const juce::String& name)
{
    referenceName = name;
    referenceOrigin = state.state.getProperty (ids::presetOrigin).toString();
    referenceIndex = currentIndex;
    referenceValues.clear();
    referenceLoaded = false;

    if (name == initName)
    {
        referenceLoaded = true;
        return true;
    }

    if (name == defaultName)
    {
        referenceValues = storedValuesOf (readPresetFile (getDefaultFile()));
        referenceLoaded = true;
        return true;
    }

    std::vector<int> candidates;

    if (juce::isPositiveAndBelow (currentIndex, (int) entries.size()) && isNamedByState (entries[(size_t) currentIndex], name))
        candidates.push_back (currentIndex);

    for (int i = 0; i < (int) entries.size(); ++i)
        if (i != currentIndex && isNamedByState (entries[(size_t) i], name))
            candidates.push_back (i);

    for (auto index : candidates)
    {
        const auto& entry = entries[(size_t) index];

        if (entry.isFactory)
        {
            for (const auto& value : factoryPresets[(size_t) entry.factoryIndex].values)
                if (std::isfinite (value.value))
                    referenceValues[value.id] = value.value;

            referenceLoaded = true;
            return true;
        }

        if (const auto tree = readPresetFile (entry.file); tree.isValid())
        {
            referenceValues = storedValuesOf (tree);
            referenceLoaded = true;
            return true;
        }
    }

    return false;
}

bool PresetManager::isEdited()
{
    const auto name = getCurrentName();

    const auto origin = state.state.getProperty (ids::presetOrigin).toString();

    if (name != referenceName || origin != referenceOrigin || ! referenceLoaded || referenceIndex != currentIndex)
        if (! loadReference (name))
            return false;

    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || ranged->paramID == ids::bypass)
            continue;

        const auto stored = referenceValues.find (ranged->paramID);
        const auto reference = stored != referenceValues.end() ? ranged->convertTo0to1 (stored->second)
                                                               : ranged->getDefaultValue();

        if (std::abs (reference - ranged->getValue()) > editedTolerance)
            return true;
    }

    return false;
}
} // namespace corvel
