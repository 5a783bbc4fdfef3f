#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <mutex>

namespace corvel::mirel
{
/** Rendered images kept on disk between processes, so the first editor of a new process copies what an earlier
    process rendered instead of rendering it again.

    An image is stored under a key naming everything its pixels depend on, including the version of the code that
    drew it: whoever changes how an image is drawn changes its key. Each image is one file, written through a hidden
    temporary and renamed into place, so a reader never sees half a file. Every file is read as untrusted input: its
    size, header, key and checksum must all match, or it is ignored (and replaced by the next save). The folder is
    kept below a byte limit, the least recently used files going first.

    Loads and saves may come from any thread at once.
*/
class ImageFileStore final
{
public:
    static constexpr size_t defaultByteLimit = size_t { 64 } << 20;

    /** A store in `folder`, which is made (with the folders between) when an image is first saved, as long as
        `existingAncestor` exists; without one, the folder's parent must. */
    explicit ImageFileStore (juce::File folder, size_t byteLimit = defaultByteLimit, juce::File existingAncestor = {});

    /** The image stored under the key, or an invalid image when none is stored or its file is unsound. */
    juce::Image load (const juce::String& key) const;

    /** Stores the image under the key, replacing what was there; false when it could not be written. */
    bool save (const juce::String& key, const juce::Image& image);

    /** Removes every stored image. */
    void clear();

    const juce::File& getFolder() const noexcept { return folder; }

    /** The file an image of this key is stored in. */
    juce::File fileFor (const juce::String& key) const;

    /** The user's folder for rendered images: a cache folder, which the system or the user may empty at will. */
    static juce::File defaultFolder();

private:
    void trim();

    juce::File folder, anchor;
    size_t byteLimit;
    std::mutex trimming;
};

/** A float as key text, by its bits: two keys are the same only when the values that drew the pixels were. */
juce::String exactKeyText (float value);

/** The start of every key of an image drawn by this library: what it is, the version of the code that drew it and
    the library's own version, whose rasteriser may change the pixels of the same drawing. */
juce::String imageKeyStart (const juce::String& what, int drawingVersion);

/** The process's store of rendered images, or none (the default, and after an empty folder is set). Editors set it
    to the user's folder; anything rendering images asks for it each time, so a store in use stays alive while it is
    replaced.
*/
void useRenderedImageFolder (const juce::File& folder, const juce::File& existingAncestor = {});
std::shared_ptr<ImageFileStore> renderedImageFiles();
} // namespace corvel::mirel
