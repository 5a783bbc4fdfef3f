#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvel::mirel
{
/** Software images whose pixels lie in memory mapped for them alone, starting on a 2 MB boundary, with the whole
    2 MB stretches of it in huge pages where the system offers them (Linux's transparent huge pages, on request).
    The first touch of every fresh 4 kB page costs the kernel a fault, which on a virtual machine that keeps the
    page tables itself takes several microseconds: an editor's plates, backdrop and pictures come to thousands of
    them. In huge pages the bulk of them takes a handful. The mapping is the image's size in 4 kB pages, so an
    image holds no more memory than one of JUCE's: the part beyond its last whole 2 MB stays in small pages.

    Images below largeImageBytes (which could hold no whole huge page), every image where the mapping fails, and
    every image of a build with the address sanitizer are JUCE's own software images. Drawing into and from these
    is JUCE's software renderer, as for those.
*/
class LargeImageType final : public juce::ImageType
{
public:
    static constexpr size_t largeImageBytes = size_t { 2 } << 20;

    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool clearImage) const override;
    int getTypeID() const override;
};

/** A new image of the LargeImageType. */
juce::Image largeImage (juce::Image::PixelFormat format, int width, int height, bool clearImage);
} // namespace corvel::mirel
