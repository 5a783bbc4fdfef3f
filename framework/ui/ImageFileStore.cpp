/*
 * Keeps rendered images on disk between runs, one file per key. Each file holds a fixed signature,
 * a format version, the full key, the pixel format, stride and size, the payload length and a
 * checksum, followed by the pixel rows packed together. load checks every field before it copies
 * rows into a new image and refreshes the file's modification time. save writes to a hidden
 * temporary file, checks its length, swaps it in and then trims the oldest files until the folder
 * fits byteLimit. A single process-wide store sits behind a mutex; useRenderedImageFolder replaces
 * it and renderedImageFiles hands out shared copies.
 */
#include "framework/ui/ImageFileStore.h"

#include "framework/ConfinedFiles.h"
#include "framework/Settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace corvel::mirel
{
namespace
{
constexpr char magic[8] = { 'm', 'i', 'r', 'e', 'l', 'i', 'm', 'g' };
constexpr juce::uint32 formatVersion = 1;
constexpr const char* extension = ".image";
constexpr size_t longestKey = 1024;
constexpr juce::uint32 largestSide = 1u << 14;
// 48 bytes: the signature, six 32-bit fields (version, key length, format, stride, width, height)
// and two 64-bit ones (payload length, checksum). A file is this plus the key and payload; a 100
// by 50 ARGB image with a 30-byte key takes 48 + 30 + 20000 bytes.
constexpr size_t fixedHeaderBytes = sizeof (magic) + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8;
// Hidden temporaries older than a minute are treated as left over from a process that ended, and
// trim deletes them.
constexpr juce::int64 strayTemporaryAgeMs = 60 * 1000;

/** Detects damage, not tampering: a file that holds other pixels than it was written with must not be drawn. Taken
    row by row, so an image's rows are summed where they lie, without packing them into one block first. */
class RowChecksum
{
public:
    // The seed mixes in the payload length, so the same bytes under a different length give a
    // different sum.
    explicit RowChecksum (size_t totalBytes) noexcept : h (0xcbf29ce484222325ull ^ totalBytes) {}

    // Whole 8-byte words go in first, then the row's remaining bytes one at a time. The result
    // therefore depends on where rows split, and load feeds the same row length that save used.
    void addRow (const juce::uint8* data, size_t size) noexcept
    {
        size_t i = 0;

        for (; i + 8 <= size; i += 8)
        {
            juce::uint64 word;
            // memcpy reads a word from any address, whatever its alignment.
            std::memcpy (&word, data + i, 8);
            h = (h ^ word) * prime;
            h ^= h >> 29;
        }

        for (; i < size; ++i)
            h = (h ^ data[i]) * prime;
    }

    juce::uint64 get() const noexcept { return h; }

private:
    static constexpr juce::uint64 prime = 0x100000001b3ull;
    juce::uint64 h;
};

int bytesPerPixel (juce::Image::PixelFormat format) noexcept
{
    switch (format)
    {
        case juce::Image::RGB:
        case juce::Image::ARGB:
        case juce::Image::SingleChannel:
            // Asks the library for its stride through a 1 by 1 image, so the stored stride matches
            // this build; load rejects a file whose stride differs.
            return juce::Image::BitmapData (juce::Image (format, 1, 1, false), juce::Image::BitmapData::readOnly)
                .pixelStride;
        case juce::Image::UnknownFormat:
        default:
            return 0;
    }
}

/** Reads the little-endian header fields in order, remembering whether any read ran past the end. */
struct HeaderReader
{
    const juce::uint8* data;
    size_t size;
    size_t position = 0;
    bool overran = false;

    const juce::uint8* take (size_t bytes)
    {
        // Written as a subtraction so a huge length cannot wrap position. Once one read fails,
        // every later read fails too.
        if (overran || size - position < bytes)
        {
            overran = true;
            return nullptr;
        }

        const auto* at = data + position;
        position += bytes;
        return at;
    }

    juce::uint32 u32()
    {
        const auto* at = take (4);
        // On failure this returns 0, and load checks overran as well.
        return at != nullptr ? juce::ByteOrder::littleEndianInt (at) : 0;
    }

    juce::uint64 u64()
    {
        const auto* at = take (8);
        return at != nullptr ? juce::ByteOrder::littleEndianInt64 (at) : 0;
    }
};

bool writeU32 (juce::OutputStream& out, juce::uint32 value)
{
    // The cast keeps the bits, so values above INT_MAX are written unchanged.
    return out.writeInt (static_cast<int> (value)); // the library writes little-endian
}

bool writeU64 (juce::OutputStream& out, juce::uint64 value)
{
    return out.writeInt64 (static_cast<juce::int64> (value));
}

juce::File vendorCacheFolder()
{
    const auto vendor = settingsFileOptions().folderName;

   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Caches")
        .getChildFile (vendor);
   #elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData).getChildFile (vendor);
   #else
    // The user's cache folder as the desktop's base directories name it; only an absolute path counts.
    const auto named = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // A relative or empty XDG_CACHE_HOME falls back to ~/.cache.
    const auto base = juce::File::isAbsolutePath (named)
                          ? juce::File (named)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile (vendor);
   #endif
}

std::mutex& sharedStoreLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<ImageFileStore>& sharedStore()
{
    // Callers holding a copy keep a replaced store alive until they let it go.
    static std::shared_ptr<ImageFileStore> store;
    return store;
}
} // namespace

ImageFileStore::ImageFileStore (juce::File folderToUse, size_t limit, juce::File existingAncestor)
    : folder (std::move (folderToUse)),
      anchor (existingAncestor == juce::File() ? folder.getParentDirectory() : std::move (existingAncestor)),
      byteLimit (limit)
{
    jassert (anchor == folder.getParentDirectory() || folder.isAChildOf (anchor));
}

juce::File ImageFileStore::fileFor (const juce::String& key) const
{
    // The name is the key's 64-bit hash in hex, so two keys can share a file; load compares the
    // stored key, and a save under either key overwrites the other's image.
    return folder.getChildFile (juce::String::toHexString (key.hashCode64()) + extension);
}

juce::Image ImageFileStore::load (const juce::String& key) const
{
    const auto file = fileFor (key);

    if (! file.existsAsFile())
        return {};

    // No file of ours is larger than the whole store may be.
    const auto bytes = readConfinedBytes (file, { folder }, byteLimit);

    if (! bytes.has_value())
        return {};

    HeaderReader header { static_cast<const juce::uint8*> (bytes->getData()), bytes->getSize() };
    const auto* fileMagic = header.take (sizeof (magic));

    // The signature and version must match exactly before anything else is read.
    if (fileMagic == nullptr || std::memcmp (fileMagic, magic, sizeof (magic)) != 0 || header.u32() != formatVersion)
        return {};

    const auto keyBytes = static_cast<size_t> (header.u32());
    // A key length over longestKey is refused before any bytes are taken for it.
    const auto* keyText = keyBytes <= longestKey ? header.take (keyBytes) : nullptr;
    const auto ownKey = key.toStdString();

    // A file of another key that happens to share the name (or was put there) is not this image.
    if (keyText == nullptr || keyBytes != ownKey.size() || std::memcmp (keyText, ownKey.data(), keyBytes) != 0)
        return {};

    const auto format = header.u32();
    const auto stride = header.u32();
    const auto width = header.u32();
    const auto height = header.u32();
    const auto payloadBytes = header.u64();
    const auto sum = header.u64();

    const auto pixelFormat = static_cast<juce::Image::PixelFormat> (format);
    // Only formats 1 to 3 are turned into a stride; any other number is rejected.
    const auto pixelStride = format >= 1 && format <= 3 ? bytesPerPixel (pixelFormat) : 0;

    if (header.overran || pixelStride == 0 || stride != static_cast<juce::uint32> (pixelStride) || width == 0
        || height == 0 || width > largestSide || height > largestSide)
        return {};

    const auto rowBytes = static_cast<size_t> (width) * static_cast<size_t> (pixelStride);
    const auto* payload = header.take (rowBytes * height);

    // The payload must be exactly rows times height and must end the file, so a cut-off or padded
    // file is refused.
    if (payload == nullptr || payloadBytes != rowBytes * height || header.position != bytes->getSize())
        return {};

    // Seeded with the stored length and fed row by row, just as save did.
    RowChecksum summed (payloadBytes);

    for (juce::uint32 y = 0; y < height; ++y)
        summed.addRow (payload + y * rowBytes, rowBytes);

    if (summed.get() != sum)
        return {};

    juce::Image image (pixelFormat, static_cast<int> (width), static_cast<int> (height), false);

    {
        // Rows are copied one at a time because the image's line stride may be wider than
        // rowBytes. The block ends write access before the image is returned.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (juce::uint32 y = 0; y < height; ++y)
            std::memcpy (data.getLinePointer (static_cast<int> (y)), payload + y * rowBytes, rowBytes);
    }

    // Recently used files are the last to go when the folder is trimmed.
    file.setLastModificationTime (juce::Time::getCurrentTime());
    return image;
}

bool ImageFileStore::save (const juce::String& key, const juce::Image& image)
{
    const auto ownKey = key.toStdString();

    // The casts turn a negative width or height into a huge value, which then fails the size test.
    if (! image.isValid() || ownKey.size() > longestKey || static_cast<juce::uint32> (image.getWidth()) > largestSide
        || static_cast<juce::uint32> (image.getHeight()) > largestSide)
        return false;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = static_cast<size_t> (data.width) * static_cast<size_t> (data.pixelStride);
    const auto payloadBytes = rowBytes * static_cast<size_t> (data.height);

    // A store whose home has gone (deleted with the folder it was in) is not brought back.
    if (fixedHeaderBytes + ownKey.size() + payloadBytes > byteLimit || ! anchor.isDirectory()
        || ! folder.createDirectory())
        return false;

    RowChecksum summed (payloadBytes);

    for (int y = 0; y < data.height; ++y)
        summed.addRow (data.getLinePointer (y), rowBytes);

    const auto target = fileFor (key);
    // The hidden temporary's name starts with '.', which is how trim recognises it; it is deleted
    // if never moved onto the target.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        // Written in exactly the order load reads, stopping at the first failed write.
        auto written = out.write (magic, sizeof (magic)) && writeU32 (out, formatVersion)
                       && writeU32 (out, static_cast<juce::uint32> (ownKey.size()))
                       && out.write (ownKey.data(), ownKey.size())
                       && writeU32 (out, static_cast<juce::uint32> (image.getFormat()))
                       && writeU32 (out, static_cast<juce::uint32> (data.pixelStride))
                       && writeU32 (out, static_cast<juce::uint32> (data.width))
                       && writeU32 (out, static_cast<juce::uint32> (data.height)) && writeU64 (out, payloadBytes)
                       && writeU64 (out, summed.get());

        // The rows packed one after the other, whatever the image's own line stride.
        for (int y = 0; y < data.height && written; ++y)
            written = out.write (data.getLinePointer (y), rowBytes);

        if (! written)
            return false;
    }

    // Not synced to the disk (the library's flush would): a file cut short by a crash fails its checks and is
    // replaced, so a cache need not wait for the disk. The size tells whether the last buffer made it out.
    if (static_cast<size_t> (temporary.getFile().getSize()) != fixedHeaderBytes + ownKey.size() + payloadBytes)
        return false;

    // The finished file replaces any earlier one in a single step, so readers never see a
    // half-written image.
    if (! temporary.overwriteTargetFileWithTemporary())
        return false;

    trim();
    return true;
}

void ImageFileStore::trim()
{
    // Shares its lock with clear, so two trims in parallel cannot count the same files twice.
    const std::scoped_lock held (trimming);

    const auto now = juce::Time::getCurrentTime();
    std::vector<std::pair<juce::Time, juce::File>> stored;
    size_t total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();

        // A temporary left by a process that ended while writing; a fresh one is being written.
        if (file.getFileName().startsWithChar ('.'))
        {
            if ((now - entry.getModificationTime()).inMilliseconds() > strayTemporaryAgeMs)
                file.deleteFile();

            continue;
        }

        if (file.getFileExtension() != extension)
            continue;

        total += static_cast<size_t> (juce::jmax (juce::int64 { 0 }, entry.getFileSize()));
        stored.emplace_back (entry.getModificationTime(), file);
    }

    // Oldest first by modification time, which load refreshes, so the least recently used images
    // go first.
    std::sort (stored.begin(), stored.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [modified, file] : stored)
    {
        if (total <= byteLimit)
            break;

        // The size is read again at deletion; jmin keeps total from wrapping below zero if the
        // file grew. A failed delete leaves total as it was, and the loop moves on to the next
        // file.
        const auto size = static_cast<size_t> (juce::jmax (juce::int64 { 0 }, file.getSize()));

        if (file.deleteFile())
            total -= juce::jmin (total, size);
    }
}

void ImageFileStore::clear()
{
    const std::scoped_lock held (trimming);

    // Only .image files go; temporaries are left for the writer that owns them.
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, juce::String ("*") + extension, juce::File::findFiles))
        entry.getFile().deleteFile();
}

juce::String exactKeyText (float value)
{
    // The float's exact bits as hex, so values that print alike, or +0 and -0, still get different
    // keys.
    return juce::String::toHexString (static_cast<juce::int64> (std::bit_cast<juce::uint32> (value)));
}

juce::String imageKeyStart (const juce::String& what, int drawingVersion)
{
    // The drawing version and library version are part of the key, so changing either one leaves
    // old files unused until trim removes them.
    return what + " " + juce::String (drawingVersion) + " " + juce::SystemStats::getJUCEVersion();
}

juce::File ImageFileStore::defaultFolder()
{
    return vendorCacheFolder().getChildFile ("Rendered images");
}

void useRenderedImageFolder (const juce::File& folder, const juce::File& existingAncestor)
{
    const std::scoped_lock held (sharedStoreLock());
    auto& store = sharedStore();

    // An empty folder turns the shared store off. The same folder keeps the existing store, anchor
    // included; a new folder gets a fresh store with the default limit.
    if (folder == juce::File())
        store.reset();
    else if (store == nullptr || store->getFolder() != folder)
        store = std::make_shared<ImageFileStore> (folder, ImageFileStore::defaultByteLimit, existingAncestor);
}

std::shared_ptr<ImageFileStore> renderedImageFiles()
{
    const std::scoped_lock held (sharedStoreLock());
    // The copy may be null, and it stays usable even if the store is replaced afterwards.
    return sharedStore();
}
} // namespace corvel::mirel
