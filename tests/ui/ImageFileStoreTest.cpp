/*
 * Tests ImageFileStore against temporary folders. Images in every pixel format must come back byte
 * for byte. Files that are damaged, foreign or replaced by a folder must load as nothing and be
 * overwritten by the next save. A store with no writable folder, or whose home has vanished, saves
 * nothing and creates nothing. A byte limit makes the least recently used files go first. Random
 * pixel noise makes any lost or shifted byte show.
 */
#include "framework/ui/ImageFileStore.h"

#include "tests/support/GuiHarness.h"

#include <cstring>
#include <functional>

using namespace corvel::mirel;

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    // Rows are compared over width times pixel stride only, so any padding at the end of each line
    // does not count.
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<size_t> (da.width * da.pixelStride))
            != 0)
            return false;

    return true;
}

/** Every byte of every pixel different from its neighbours, alpha included, so any byte lost or moved shows. */
juce::Image noiseImage (juce::Image::PixelFormat format, int width, int height, int seed)
{
    juce::Image image (format, width, height, false);
    juce::Random random (seed);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt())));

    return image;
}

class ImageFileStoreTest : public corvel::test::GuiTest
{
protected:
    void TearDown() override { root.deleteRecursively(); }

    // A fresh name for each test keeps parallel runs apart, and TearDown removes the whole tree.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("image-store-" + juce::Uuid().toString());
    juce::File folder = root.getChildFile ("images");
};

TEST_F (ImageFileStoreTest, AnImageComesBackByteForByteInEveryFormat)
{
    // The third argument, the temporary folder's parent, is a home that exists; only the cache
    // folders below it are missing.
    ImageFileStore store (root.getChildFile ("cache").getChildFile ("images"), ImageFileStore::defaultByteLimit,
                          root.getParentDirectory()); // not there yet: the first save makes it

    for (const auto format : { juce::Image::RGB, juce::Image::ARGB, juce::Image::SingleChannel })
    {
        const auto key = "image " + juce::String (static_cast<int> (format));
        EXPECT_FALSE (store.load (key).isValid());

        const auto image = noiseImage (format, 37, 23, static_cast<int> (format));
        ASSERT_TRUE (store.save (key, image));
        EXPECT_TRUE (samePixels (store.load (key), image)) << key;
    }

    // The formats' enum values 1 to 3 gave the keys "image 1" to "image 3", so nothing was ever
    // saved under "image 4".
    EXPECT_FALSE (store.load ("image 4").isValid());

    // Saved again under a key, the newer pixels are the ones read back.
    const auto newer = noiseImage (juce::Image::ARGB, 12, 9, 99);
    ASSERT_TRUE (store.save ("image 2", newer));
    EXPECT_TRUE (samePixels (store.load ("image 2"), newer));

    store.clear();
    EXPECT_FALSE (store.load ("image 2").isValid());
}

TEST_F (ImageFileStoreTest, AnUnsoundFileIsIgnoredAndReplacedByTheNextSave)
{
    ASSERT_TRUE (root.createDirectory());
    ImageFileStore store (folder);
    const juce::String key ("plate");
    const auto image = noiseImage (juce::Image::ARGB, 40, 30, 5);
    ASSERT_TRUE (store.save (key, image));
    ASSERT_TRUE (store.save ("other", noiseImage (juce::Image::ARGB, 40, 30, 6)));

    const auto file = store.fileFor (key);
    juce::MemoryBlock sound;
    ASSERT_TRUE (file.loadFileAsData (sound));
    // The last 40 × 30 × 4 = 4800 bytes are taken as the ARGB pixels and everything before them as
    // the header, so an offset such as headerBytes + 1234 lands among the pixels.
    const auto headerBytes = sound.getSize() - 40u * 30u * 4u;

    const auto changed = [&sound] (const std::function<void (juce::MemoryBlock&)>& change)
    {
        // Every case starts from its own copy of the sound file, so the changes never add up.
        auto bytes = sound;
        change (bytes);
        return bytes;
    };

    const auto flipAt = [] (size_t at)
    {
        return [at] (juce::MemoryBlock& b)
        {
            b[at] = static_cast<char> (b[at] ^ 1);
        };
    };

    juce::MemoryBlock foreign;
    // A sound file, but one written for the key "other".
    ASSERT_TRUE (store.fileFor ("other").loadFileAsData (foreign));

    juce::MemoryBlock garbage (sound.getSize());
    juce::Random (3).fillBitsRandomly (garbage.getData(), garbage.getSize());

    const std::pair<const char*, juce::MemoryBlock> unsound[] {
        { "a pixel byte changed", changed (flipAt (headerBytes + 1234)) },
        { "the last byte changed", changed (flipAt (sound.getSize() - 1)) },
        { "cut short", changed ([] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 7); }) },
        { "cut inside the header", changed ([] (juce::MemoryBlock& b) { b.setSize (20); }) },
        { "a byte too many", changed ([] (juce::MemoryBlock& b) { b.append ("x", 1); }) },
        { "another format version", changed (flipAt (8)) },
        { "a width that does not fit the pixels", changed (flipAt (headerBytes - 24)) },
        { "a key length that is not the key's",
          changed ([] (juce::MemoryBlock& b) { b[12] = static_cast<char> (0xff); }) },
        { "another key's file", foreign },
        { "random bytes", garbage },
        { "empty", juce::MemoryBlock() },
    };

    for (const auto& [what, bytes] : unsound)
    {
        // Each case overwrites the saved file and expects the load to fail. A fresh save must then
        // repair the file and read back exactly.
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_FALSE (store.load (key).isValid()) << what;

        ASSERT_TRUE (store.save (key, image)) << what;
        EXPECT_TRUE (samePixels (store.load (key), image)) << what;
    }

    // A folder standing where the file should be is not read.
    ASSERT_TRUE (file.deleteFile() && file.createDirectory());
    EXPECT_FALSE (store.load (key).isValid());
}

TEST_F (ImageFileStoreTest, WithoutAFolderToWriteInNothingIsStoredAndNothingBreaks)
{
    root.createDirectory();
    const auto blocked = root.getChildFile ("a file");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));

    const auto image = noiseImage (juce::Image::RGB, 8, 8, 1);
    // blocked is a plain file, so no images folder can be made inside it.
    ImageFileStore store (blocked.getChildFile ("images"));
    EXPECT_FALSE (store.save ("plate", image));
    EXPECT_FALSE (store.load ("plate").isValid());

    // A store whose home has gone is not made again.
    const auto gone = root.getChildFile ("gone");
    // Its home, gone, does not exist; the save must fail without creating it, as the last check
    // confirms.
    ImageFileStore homeless (gone.getChildFile ("cache").getChildFile ("images"), ImageFileStore::defaultByteLimit,
                             gone);
    EXPECT_FALSE (homeless.save ("plate", image));
    EXPECT_FALSE (homeless.load ("plate").isValid());
    EXPECT_FALSE (gone.exists());
}

TEST_F (ImageFileStoreTest, BeyondItsLimitTheLeastRecentlyUsedFilesGo)
{
    ASSERT_TRUE (root.createDirectory());
    const auto image = noiseImage (juce::Image::ARGB, 50, 50, 8);
    ImageFileStore probe (folder);
    ASSERT_TRUE (probe.save ("size", image));
    // One file's size is measured with a throwaway store, which is then cleared so the real store
    // starts empty.
    const auto fileBytes = static_cast<size_t> (probe.fileFor ("size").getSize());
    probe.clear();

    // For a file size F the limit is 2F + 100: two files fit, but three (3F) do not.
    ImageFileStore store (folder, 2 * fileBytes + 100); // room for two
    const auto age = [&store] (const char* key, int seconds)
    {
        store.fileFor (key).setLastModificationTime (juce::Time::getCurrentTime()
                                                     - juce::RelativeTime::seconds (seconds));
    };

    ASSERT_TRUE (store.save ("a", image));
    // Backdated modification times give a clear order, a older than b, until a is loaded.
    age ("a", 30);
    ASSERT_TRUE (store.save ("b", image));
    age ("b", 20);
    EXPECT_TRUE (store.load ("a").isValid()); // a is now the more recent

    // With c the store would hold 3F, so b, now the least recently used, is dropped.
    ASSERT_TRUE (store.save ("c", image));
    EXPECT_TRUE (store.load ("a").isValid());
    EXPECT_FALSE (store.load ("b").isValid());
    EXPECT_TRUE (store.load ("c").isValid());

    // An image larger than the whole store is not kept at all.
    EXPECT_FALSE (ImageFileStore (folder, fileBytes / 2).save ("d", image));
    EXPECT_FALSE (store.fileFor ("d").exists());
}
} // namespace
