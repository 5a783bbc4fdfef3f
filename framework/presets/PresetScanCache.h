#pragma once

#include "framework/files/ConfinedFiles.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace corvel
{
/** What the preset list shows of each user preset file, kept between scans and shared by every
    instance in the process, so that a rescan reads only the files that changed since the last one
    (a project with ten instances lists the folder once).

    A description comes from the file's head alone, the root element's start tag: the list must come
    up at once however large or damaged the files in the folder are, and a file is parsed in full
    only when it is loaded. Any thread.
*/
class PresetScanCache
{
public:
    /** A longer description is cut: the browser shows a line of it, the search reads it. */
    static constexpr int maxDescriptionCharacters = 512;

    /** Room for the XML declaration and a root start tag with the longest description, each of its
        characters written as a character reference. */
    static constexpr size_t maxHeadBytes = 16 * 1024;

    struct Listing
    {
        juce::File file;
        juce::String description;

        /** False when the file could not be opened and read, or is too large to load: a preset that
            would never load, so it must not stand in for another file of its name. */
        bool readable = false;
    };

    static PresetScanCache& getInstance();

    /** The files of `folder` that qualify (see ConfinedFolders::stampOf), in the given order, with
        their descriptions: empty for a file whose head holds no sound root start tag or that is too
        large to load or cannot be read. A file is read only when its stamp differs from the one last seen (see
        FileStamp: a rewrite that puts the modification time back still changes it); files of the
        folder that are no longer given are forgotten. */
    std::vector<Listing> describe (const juce::File& folder, const juce::Array<juce::File>& files,
                                   const ConfinedFolders& confinement);

    /** How many files have been read since the process began: tests and benchmarks watch it. */
    int getFilesRead() const noexcept { return filesRead.load(); }

    /** Forgets every file, so the next scan reads them all again. */
    void clear();

private:
    struct Record
    {
        FileStamp stamp;
        juce::String description;
        bool readable = false;
    };

    using FolderRecords = std::map<juce::String, Record>;

    Record read (const juce::File& file, const FileStamp& stamp, const ConfinedFolders& confinement);

    std::mutex mutex;
    std::map<juce::String, FolderRecords> folders;
    std::atomic<int> filesRead { 0 };
};
} // namespace corvel
