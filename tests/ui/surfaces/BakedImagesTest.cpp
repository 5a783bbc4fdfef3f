#include "framework/ui/surfaces/BakedImages.h"

#include "tests/support/GuiHarness.h"

#include <vector>

using corvel::mirel::BakedImages;

namespace
{
/** An image of noise: every byte of every pixel counts, and widths that are not a multiple of four leave padding
    at the end of each row that a pack must not carry. */
juce::Image noiseImage (juce::Image::PixelFormat format, int width, int height, int seed)
{
    juce::Image image (format, width, height, false);
    juce::Random random (seed);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * pixels.pixelStride; ++x)
            pixels.getLinePointer (y)[x] = static_cast<juce::uint8> (random.nextInt (256));

    return image;
}

std::vector<BakedImages::Entry> someImages()
{
    return { { "plate 1", noiseImage (juce::Image::ARGB, 37, 11, 1) },
             { "backdrop", noiseImage (juce::Image::RGB, 23, 9, 2) },
             { juce::String::fromUTF8 ("mask \xc3\xa9"), noiseImage (juce::Image::SingleChannel, 5, 3, 3) } };
}

class BakedImagesTest : public corvel::test::GuiTest
{};
} // namespace

TEST_F (BakedImagesTest, PackedImagesComeBackPixelForPixelUnderTheirKeys)
{
    const auto images = someImages();
    const auto pack = BakedImages::pack (images);
    const BakedImages baked (pack.getData(), pack.getSize());

    // In the order of their keys, whatever the order they came in: the same images always give the same bytes.
    juce::StringArray keys { "backdrop", juce::String::fromUTF8 ("mask \xc3\xa9"), "plate 1" };
    EXPECT_EQ (baked.getKeys(), keys);
    EXPECT_EQ (BakedImages::pack ({ images[2], images[0], images[1] }), pack);

    for (const auto& entry : images)
    {
        const auto found = baked.find (entry.key);
        ASSERT_TRUE (found.isValid()) << entry.key;
        EXPECT_EQ (found.getFormat(), entry.image.getFormat()) << entry.key;
        EXPECT_TRUE (corvel::test::samePixelBytes (found, entry.image)) << entry.key;

        // Each find decodes an image of its own, which a caller may paint on.
        EXPECT_NE (found.getPixelData(), baked.find (entry.key).getPixelData());
    }

    EXPECT_FALSE (baked.find ("plate").isValid());
    EXPECT_FALSE (BakedImages().find ("plate 1").isValid());
}

TEST_F (BakedImagesTest, ADamagedPackGivesOnlyWholeImagesAndNeverReadsPastItsEnd)
{
    const auto images = someImages();
    const auto pack = BakedImages::pack (images);

    const auto checkReadsSafely = [&images] (const juce::MemoryBlock& damaged, const juce::String& what)
    {
        const BakedImages baked (damaged.getData(), damaged.getSize());

        for (const auto& entry : images)
        {
            if (const auto found = baked.find (entry.key); found.isValid())
            {
                EXPECT_TRUE (corvel::test::samePixelBytes (found, entry.image)) << what << ": " << entry.key;
            }
        }
    };

    // Cut short at every length: each cut copy is a block of its own, so a read past its end is the sanitizers'.
    for (size_t length = 0; length < pack.getSize(); ++length)
    {
        const juce::MemoryBlock cut (pack.getData(), length);
        const BakedImages baked (cut.getData(), cut.getSize());
        EXPECT_LT (baked.getKeys().size(), static_cast<int> (images.size())) << "cut at " << length;
        checkReadsSafely (cut, "cut at " + juce::String (length));
    }

    // Counts and sizes out of range, in the header and in the first entry ("plate 1": its key from byte 16, then
    // its format, width, height and the length of its pixels).
    for (const auto& [offset, value] : { std::pair { 8, 0x7fffffff },
                                         { 12, -1 },
                                         { 12, 0x7fffffff },
                                         { 23, 0 },
                                         { 27, 1 << 20 },
                                         { 31, -5 },
                                         { 35, 10 },
                                         { 35, 0x7fffffff } })
    {
        auto changed = pack;
        const auto bytes = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (value));
        changed.copyFrom (&bytes, offset, sizeof (bytes));
        checkReadsSafely (changed, "field at " + juce::String (offset));
    }

    // Another tag or version reads as no images at all.
    for (const auto offset : { 0, 4 })
    {
        auto changed = pack;
        changed[offset] = static_cast<char> (changed[offset] ^ 0x20);
        EXPECT_TRUE (BakedImages (changed.getData(), changed.getSize()).getKeys().isEmpty()) << offset;
    }

    // Coded rows with bytes overwritten decode to an image or to nothing, never past the image's end.
    for (size_t at = 40; at < pack.getSize(); at += 7)
    {
        auto changed = pack;
        changed[at] = static_cast<char> (changed[at] ^ 0x5a);
        const BakedImages baked (changed.getData(), changed.getSize());

        for (const auto& entry : images)
            baked.find (entry.key);
    }
}

TEST_F (BakedImagesTest, WhatIsNotBakedIsRenderedAndHandedToTheRecorder)
{
    // Nothing in this process provides baked images.
    ASSERT_TRUE (corvel::mirel::bakedImages().getKeys().isEmpty());

    std::vector<juce::String> recorded;
    corvel::mirel::setRenderedImageRecorder (
        [&recorded] (const juce::String& key, const juce::Image& image)
        {
            EXPECT_EQ (image.getWidth(), 7);
            recorded.push_back (key);
        });

    auto renders = 0;
    const auto render = [&renders]
    {
        ++renders;
        return juce::Image (juce::Image::RGB, 7, 5, true);
    };

    EXPECT_EQ (corvel::mirel::bakedOrRendered ("a", render).getWidth(), 7);
    EXPECT_EQ (corvel::mirel::bakedOrRendered ("b", render).getWidth(), 7);
    EXPECT_EQ (recorded, (std::vector<juce::String> { "a", "b" }));

    corvel::mirel::setRenderedImageRecorder ({});
    corvel::mirel::bakedOrRendered ("c", render);
    EXPECT_EQ (renders, 3);
    EXPECT_EQ (recorded.size(), 2u);
}

TEST (BakedImageKeys, TellEveryNumberApart)
{
    EXPECT_NE (corvel::mirel::exactKeyText (2.0f), corvel::mirel::exactKeyText (std::nextafter (2.0f, 3.0f)));
    EXPECT_NE (corvel::mirel::exactKeyText (0.0f), corvel::mirel::exactKeyText (-0.0f));
    EXPECT_EQ (corvel::mirel::exactKeyText (0.3f * 682.0f), corvel::mirel::exactKeyText (204.6f));
}
