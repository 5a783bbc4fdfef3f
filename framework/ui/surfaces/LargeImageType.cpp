#include "framework/ui/surfaces/LargeImageType.h"

#include <cstdint>
#include <cstring>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace corvel::mirel
{
namespace
{
int bytesPerPixel (juce::Image::PixelFormat format) noexcept
{
    return format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1);
}

#if JUCE_LINUX
// The address sanitizer watches heap blocks, not mappings: in its builds every image stays one of JUCE's, so that a
// pixel written past an image's end is still caught.
 #if defined(__SANITIZE_ADDRESS__)
constexpr bool mapsLargeImages = false;
 #else
constexpr bool mapsLargeImages = true;
 #endif

constexpr size_t hugePage = size_t { 2 } << 20;
constexpr size_t smallPage = size_t { 4 } << 10;

/** Zeroed memory of a whole number of small pages, starting on a huge page's boundary, or nullptr. */
void* mapHugePages (size_t bytes) noexcept
{
    // Mapped one page longer and trimmed to the aligned part: the kernel gives huge pages only to aligned ranges.
    const auto mapped = bytes + hugePage;
    auto* start = static_cast<char*> (
        mmap (nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));

    if (start == MAP_FAILED)
        return nullptr;

    const auto misalignment = reinterpret_cast<std::uintptr_t> (start) % hugePage;
    const auto head = misalignment == 0 ? 0 : hugePage - misalignment;
    auto* aligned = start + head;

    if (head > 0)
        munmap (start, head);

    munmap (aligned + bytes, mapped - head - bytes);
    madvise (aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

class LargePixelData final : public juce::ImagePixelData
{
public:
    /** The pixels of a new image, or nullptr when no memory could be mapped for them. */
    static juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int width, int height)
    {
        const auto pixelStride = bytesPerPixel (format);
        const auto lineStride = (pixelStride * juce::jmax (1, width) + 3) & ~3;
        const auto bytes = static_cast<size_t> (lineStride) * static_cast<size_t> (juce::jmax (1, height));
        const auto mappedBytes = (bytes + smallPage - 1) / smallPage * smallPage;

        if (auto* pixels = mapHugePages (mappedBytes))
            return *new LargePixelData (format, width, height, pixelStride, lineStride,
                                        static_cast<juce::uint8*> (pixels), mappedBytes);

        return {};
    }

    ~LargePixelData() override { munmap (pixels, mappedBytes); }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = static_cast<size_t> (x) * static_cast<size_t> (pixelStride)
                            + static_cast<size_t> (y) * static_cast<size_t> (lineStride);
        bitmap.data = pixels + offset;
        bitmap.size = static_cast<size_t> (height) * static_cast<size_t> (lineStride) - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto copy = LargeImageType().create (pixelFormat, width, height, false);
        const juce::Image::BitmapData target (juce::Image (copy), juce::Image::BitmapData::writeOnly);
        const auto rowBytes = static_cast<size_t> (pixelStride) * static_cast<size_t> (width);

        for (int y = 0; y < height; ++y)
            std::memcpy (target.getLinePointer (y), pixels + static_cast<size_t> (y) * static_cast<size_t> (lineStride),
                         rowBytes);

        return copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<LargeImageType>(); }

private:
    LargePixelData (juce::Image::PixelFormat format, int w, int h, int pixelStep, int lineStep, juce::uint8* memory,
                    size_t memoryBytes)
        : ImagePixelData (format, w, h),
          pixelStride (pixelStep),
          lineStride (lineStep),
          pixels (memory),
          mappedBytes (memoryBytes)
    {}

    const int pixelStride, lineStride;
    juce::uint8* const pixels;
    const size_t mappedBytes;

    JUCE_LEAK_DETECTOR (LargePixelData)
};
#endif
} // namespace

juce::ImagePixelData::Ptr LargeImageType::create (juce::Image::PixelFormat format, int width, int height,
                                                  bool clearImage) const
{
#if JUCE_LINUX
    const auto bytes = static_cast<size_t> (juce::jmax (1, width)) * static_cast<size_t> (juce::jmax (1, height))
                       * static_cast<size_t> (bytesPerPixel (format));

    // Fresh mappings read as zero, so a cleared image needs no clearing.
    if (mapsLargeImages && bytes >= largeImageBytes)
        if (auto pixels = LargePixelData::create (format, width, height))
            return pixels;
#endif

    return juce::SoftwareImageType().create (format, width, height, clearImage);
}

int LargeImageType::getTypeID() const
{
    // JUCE's own types take 1 (native) and 2 (software).
    return 0x4c524745;
}

juce::Image largeImage (juce::Image::PixelFormat format, int width, int height, bool clearImage)
{
    return juce::Image (format, width, height, clearImage, LargeImageType());
}
} // namespace corvel::mirel
