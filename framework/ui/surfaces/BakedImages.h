#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace corvel::mirel
{
/** Images a product renders when it is built and carries inside its module, so that an editor opened for the
    first time in a process copies them instead of rendering them. They are the renderer's own pixels: the build
    paints the product's editor once while recording what it renders, and packs that.

    A pack is one little-endian blob: "CBKI", a version (2), the number of images, then for each image its key
    (byte length and UTF-8 text), its pixel format, width and height, and the byte length of its rows coded
    followed by them: the rows side by side without their padding, in the MatchCodec's code. That code is some
    fifth larger than deflate's and decodes several times faster, and an editor's first frame waits for it. A
    pack of another version reads as no images, as a damaged one would.
*/
class BakedImages
{
public:
    struct Entry
    {
        juce::String key;
        juce::Image image;
    };

    /** Packs images under their keys, in the order of the keys: the same images give the same bytes. */
    static juce::MemoryBlock pack (std::vector<Entry> entries);

    BakedImages() = default;

    /** Reads the index of a pack without copying its data, which must outlive this object. A damaged pack is read
        up to its first entry that is not whole.
    */
    BakedImages (const void* data, size_t size);

    /** The image packed under the key, decoded into an image of its own; invalid when there is none or its pixels
        do not decode to the whole image.
    */
    juce::Image find (const juce::String& key) const;

    juce::StringArray getKeys() const;

private:
    struct Item
    {
        juce::String key;
        juce::Image::PixelFormat format;
        int width, height;
        const juce::uint8* data;
        size_t size;
    };

    static juce::Image decode (const Item&);

    std::vector<Item> items;
};

/** Makes a pack the process's baked images, in place of any provided before. Called by the module that carries
    the pack while it loads, and never while an editor exists; the data must live as long as it is provided (a
    module's constant data does).
*/
void provideBakedImages (const void* data, size_t size);

/** The process's baked images: empty unless a module provided some. */
const BakedImages& bakedImages();

/** While set, every image that bakedOrRendered renders is also handed to `recorder` (from whichever thread
    rendered it): the build's baking run collects its pack this way. An empty function stops the recording.
*/
void setRenderedImageRecorder (std::function<void (const juce::String& key, const juce::Image&)> recorder);

/** A number as its bits, for keys that tell every value apart. */
juce::String exactKeyText (float value);

/** The baked image of the key, or else the one `render` answers. */
juce::Image bakedOrRendered (const juce::String& key, const std::function<juce::Image()>& render);
} // namespace corvel::mirel
