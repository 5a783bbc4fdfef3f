/*
 * Turns rendered images into one blob, reads a blob's index in place, and serves images from it by
 * key, so they need not be rendered again. `pack` sorts the entries, writes a header, then for
 * each entry its key, format, size and MatchCodec-coded rows without padding; the constructor
 * walks the same layout with PackReader and keeps each entry until the first one that is short or
 * invalid. `find` decodes an entry into a fresh large image on every call. One process-wide pack
 * is held by `provideBakedImages`, and `bakedOrRendered` checks it before rendering. Under a lock
 * it hands each image it rendered to any recorder set.
 */
#include "framework/ui/surfaces/BakedImages.h"

#include "framework/ui/surfaces/LargeImageType.h"
#include "framework/ui/surfaces/MatchCodec.h"

#include <bit>
#include <cstring>
#include <memory>
#include <mutex>

namespace corvel::mirel
{
namespace
{
// The tag and version must match exactly, or the constructor keeps no items.
constexpr char packTag[4] { 'C', 'B', 'K', 'I' };
constexpr int packVersion = 2;
// Caps each side of a read image at 32768 pixels.
constexpr int largestSide = 1 << 15;

// Only these formats are accepted from a pack, so an unknown value never becomes an image.
bool isPackedFormat (int format) noexcept
{
    return format == juce::Image::RGB || format == juce::Image::ARGB || format == juce::Image::SingleChannel;
}

/** Reads a pack's fields in order; once a field runs past the end, it and every later one read as missing. */
class PackReader
{
public:
    PackReader (const void* data, size_t size) noexcept : start (static_cast<const juce::uint8*> (data)), end (size) {}

    bool readInt (int& value) noexcept
    {
        if (! has (4))
            return false;

        // Always little-endian, as MemoryOutputStream::writeInt writes it, whatever the host's
        // order.
        value = static_cast<int> (juce::ByteOrder::littleEndianInt (start + position));
        position += 4;
        return true;
    }

    /** A run of `length` bytes, or nullptr when fewer are left. */
    const juce::uint8* readBytes (int length) noexcept
    {
        if (length < 0 || ! has (static_cast<size_t> (length)))
            return nullptr;

        const auto* bytes = start + position;
        position += static_cast<size_t> (length);
        return bytes;
    }

private:
    // Cannot wrap, because `position` only advances after this check passes; null data reads as
    // empty.
    bool has (size_t bytes) const noexcept { return start != nullptr && end - position >= bytes; }

    const juce::uint8* start;
    size_t end, position = 0;
};

/** The images a module provided; made on first use, so also while modules load. */
std::unique_ptr<BakedImages>& providedImages()
{
    static std::unique_ptr<BakedImages> images;
    return images;
}

std::mutex recorderLock;
std::function<void (const juce::String&, const juce::Image&)> imageRecorder;
} // namespace

juce::MemoryBlock BakedImages::pack (std::vector<Entry> entries)
{
    // In the order of their keys, whatever order they were rendered in: the same images give the same pack.
    std::sort (entries.begin(), entries.end(),
               [] (const Entry& a, const Entry& b) { return a.key.compare (b.key) < 0; });

    juce::MemoryOutputStream out;
    out.write (packTag, sizeof (packTag));
    out.writeInt (packVersion);
    out.writeInt (static_cast<int> (entries.size()));

    for (const auto& entry : entries)
    {
        const auto key = entry.key.toUTF8();
        // sizeInBytes counts the terminating zero, so the key "ab" stores 2 bytes.
        const auto keyBytes = static_cast<int> (key.sizeInBytes() - 1);
        out.writeInt (keyBytes);
        out.write (key.getAddress(), static_cast<size_t> (keyBytes));

        const auto& image = entry.image;
        out.writeInt (static_cast<int> (image.getFormat()));
        out.writeInt (image.getWidth());
        out.writeInt (image.getHeight());

        // The rows side by side, without the padding at the end of each.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // The width's bytes only, not lineStride: an ARGB row 10 pixels wide gives 40.
        const auto rowBytes = static_cast<size_t> (pixels.pixelStride * image.getWidth());
        juce::MemoryBlock rowData (rowBytes * static_cast<size_t> (image.getHeight()));

        for (int y = 0; y < image.getHeight(); ++y)
            std::memcpy (static_cast<char*> (rowData.getData()) + rowBytes * static_cast<size_t> (y),
                         pixels.getLinePointer (y), rowBytes);

        const auto rows = MatchCodec::encode (rowData.getData(), rowData.getSize());
        out.writeInt (static_cast<int> (rows.getSize()));
        out.write (rows.getData(), rows.getSize());
    }

    return out.getMemoryBlock();
}

BakedImages::BakedImages (const void* data, size_t size)
{
    PackReader reader (data, size);
    const auto* tag = reader.readBytes (sizeof (packTag));
    int version = 0, count = 0;

    // Any header fault returns with no items, so every `find` then answers an invalid image.
    if (tag == nullptr || std::memcmp (tag, packTag, sizeof (packTag)) != 0 || ! reader.readInt (version)
        || version != packVersion || ! reader.readInt (count))
        return;

    for (int i = 0; i < count; ++i)
    {
        int keyBytes = 0, format = 0, width = 0, height = 0, dataBytes = 0;

        if (! reader.readInt (keyBytes))
            return;

        const auto* key = reader.readBytes (keyBytes);

        if (key == nullptr || ! reader.readInt (format) || ! reader.readInt (width) || ! reader.readInt (height)
            || ! reader.readInt (dataBytes))
            return;

        const auto* pixels = reader.readBytes (dataBytes);

        // Checked after the reads, so a bad entry ends the walk and every entry before it is kept.
        if (pixels == nullptr || ! isPackedFormat (format) || width < 1 || height < 1 || width > largestSide
            || height > largestSide)
            return;

        // The item points into the caller's data rather than copying it.
        items.push_back ({ juce::String::fromUTF8 (reinterpret_cast<const char*> (key), keyBytes),
                           static_cast<juce::Image::PixelFormat> (format), width, height, pixels,
                           static_cast<size_t> (dataBytes) });
    }
}

juce::Image BakedImages::find (const juce::String& key) const
{
    // A linear scan; with duplicate keys the first one read wins.
    for (const auto& item : items)
        if (item.key == key)
            return decode (item);

    return {};
}

juce::StringArray BakedImages::getKeys() const
{
    juce::StringArray keys;

    for (const auto& item : items)
        keys.add (item.key);

    return keys;
}

juce::Image BakedImages::decode (const Item& item)
{
    auto image = largeImage (item.format, item.width, item.height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    // rowBytes times height is exactly the size that `pack` coded, so a code decoding to any other
    // length fails.
    const auto rowBytes = static_cast<size_t> (pixels.pixelStride * item.width);
    const auto height = static_cast<size_t> (item.height);

    // Straight into the image's pixels, rows side by side as packed, then each row moved out to its place
    // (from the last, so none is overwritten before it moves) where rows are padded.
    if (pixels.size < rowBytes * height || ! MatchCodec::decode (item.data, item.size, pixels.data, rowBytes * height))
        return {};

    // Loops y from height - 1 down to 1, since row 0 is already in place; with rowBytes 30 and
    // lineStride 32, row 1 moves from byte 30 to byte 32.
    if (const auto lineStride = static_cast<size_t> (pixels.lineStride); lineStride != rowBytes)
        for (auto y = height; --y > 0;)
            std::memmove (pixels.data + y * lineStride, pixels.data + y * rowBytes, rowBytes);

    return image;
}

void provideBakedImages (const void* data, size_t size)
{
    // Destroys the pack provided before, so any reference `bakedImages` gave to it no longer
    // holds.
    providedImages() = std::make_unique<BakedImages> (data, size);
}

const BakedImages& bakedImages()
{
    // An empty set, so callers get a pack whether or not one was provided.
    static const BakedImages none;
    const auto& provided = providedImages();
    return provided != nullptr ? *provided : none;
}

void setRenderedImageRecorder (std::function<void (const juce::String&, const juce::Image&)> recorder)
{
    const std::scoped_lock held (recorderLock);
    imageRecorder = std::move (recorder);
}

juce::String exactKeyText (float value)
{
    // 1.0f gives "3f800000", and 0.0f and -0.0f give different keys.
    return juce::String::toHexString (static_cast<juce::int64> (std::bit_cast<juce::uint32> (value)));
}

juce::Image bakedOrRendered (const juce::String& key, const std::function<juce::Image()>& render)
{
    // A baked image is returned without reaching the recorder.
    if (auto baked = bakedImages().find (key); baked.isValid())
        return baked;

    // Rendering runs outside the lock, so threads can render at the same time.
    auto image = render();

    // Held while the recorder runs: its calls never overlap, and replacing it waits for a call in
    // progress.
    const std::scoped_lock held (recorderLock);

    if (imageRecorder)
        imageRecorder (key, image);

    return image;
}
} // namespace corvel::mirel
