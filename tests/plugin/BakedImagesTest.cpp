// The images the build baked into the plug-in against the renderer: an editor opening with the process's caches
// cold renders nothing that the pack lacks, and the pack holds exactly the renderer's pixels.

#include "ZephraHarness.h"
#include "framework/ui/surfaces/BakedImages.h"
#include "framework/ui/surfaces/PictureCache.h"
#include "framework/ui/surfaces/PlateImageCache.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/Theme.h"
#include "plugin/ui/ZephraEditor.h"
#include "support/GuiHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace zephra
{
namespace
{
/** What an editor opening in a finish renders (each image once) with every image cache of the process empty. */
class RenderedImages
{
public:
    RenderedImages()
    {
        corvel::mirel::setRenderedImageRecorder (
            [this] (const juce::String& key, const juce::Image& image)
            {
                const std::scoped_lock held (lock);
                images.emplace (key, image.createCopy());
            });
    }

    ~RenderedImages() { corvel::mirel::setRenderedImageRecorder ({}); }

    void openEditor (test::Engine& engine, corvel::mirel::Finish finish, float scale)
    {
        corvel::mirel::releaseRenderedImages();

        engine.processor->parameters.state.setProperty (corvel::mirel::ids::finish, static_cast<int> (finish), nullptr);
        const std::unique_ptr<juce::AudioProcessorEditor> editor (engine.processor->createEditor());
        corvel::test::paintToImage (*editor, scale);
    }

    std::map<juce::String, juce::Image> images;

private:
    std::mutex lock;
};

corvel::mirel::BakedImages readPack (juce::MemoryBlock& pack)
{
    juce::File (KESTRIN_BAKED_IMAGES).loadFileAsData (pack);
    return { pack.getData(), pack.getSize() };
}
} // namespace

TEST (BakedImages, HoldExactlyWhatAnOpeningEditorRendersInEitherFinish)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock data;
    const auto pack = readPack (data);
    ASSERT_FALSE (pack.getKeys().isEmpty()) << KESTRIN_BAKED_IMAGES;

    test::Engine engine;
    RenderedImages rendered;

    for (const auto finish : { corvel::mirel::Finish::purple, corvel::mirel::Finish::black })
        rendered.openEditor (engine, finish, 1.0f);

    // Two control plates and the output strip's in each finish, and the screen's backdrop.
    EXPECT_EQ (rendered.images.size(), 7u);

    juce::StringArray renderedKeys;

    for (const auto& [key, image] : rendered.images)
    {
        renderedKeys.add (key);
        const auto baked = pack.find (key);
        ASSERT_TRUE (baked.isValid()) << key;
        EXPECT_TRUE (corvel::test::samePixelBytes (baked, image)) << key;
    }

    auto bakedKeys = pack.getKeys();
    bakedKeys.sort (false);
    renderedKeys.sort (false);
    EXPECT_EQ (bakedKeys, renderedKeys);
}

TEST (BakedImages, ServeEveryInterfaceSizeUpTo200Percent)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::MemoryBlock data;
    const auto pack = readPack (data);

    test::Engine engine;
    RenderedImages rendered;

    for (const auto scale : { 0.75f, 1.5f, 2.0f })
        rendered.openEditor (engine, corvel::mirel::Finish::purple, scale);

    for (const auto& [key, image] : rendered.images)
        EXPECT_TRUE (pack.getKeys().contains (key)) << key;
}
} // namespace zephra
