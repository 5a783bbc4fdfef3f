#include "framework/ui/surfaces/PlateImageCache.h"

#include "tests/support/GuiHarness.h"

#include <thread>
#include <vector>

using namespace corvel::mirel;

namespace
{
class PlateImageCacheTest : public corvel::test::GuiTest
{
protected:
    void SetUp() override { cache.clear(); }
    void TearDown() override { RenderedImageBudget::setByteLimit (RenderedImageBudget::defaultByteLimit); }

    static PlateImageKey key (int width = 60, int height = 40)
    {
        return { width, height, 2.0f, 1, 17, { 18.0f, 6.4f }, 12.0f };
    }

    static const void* pixels (const juce::Image& image) { return image.getPixelData().get(); }

    PlateImageCache& cache = PlateImageCache::getInstance();
};

TEST_F (PlateImageCacheTest, RendersAPlateOnceAndHandsEveryAskerTheSamePixels)
{
    const auto before = cache.getRenderCount();
    const auto first = cache.get (key());
    const auto second = cache.get (key());

    EXPECT_EQ (pixels (first), pixels (second)); // a copy of the handle, not of the pixels
    EXPECT_EQ (cache.getRenderCount(), before + 1);
    EXPECT_TRUE (corvel::test::samePixelBytes (first, renderPlateImage (key())));

    // Rendered by a worker, collected by the asker: the same pixels as rendering in place.
    const auto other = key (61, 40);
    cache.prepare (other);
    EXPECT_TRUE (corvel::test::samePixelBytes (cache.get (other), renderPlateImage (other)));
    EXPECT_EQ (cache.getRenderCount(), before + 2);
}

TEST_F (PlateImageCacheTest, EveryPartOfTheKeyGetsItsOwnPlate)
{
    const auto base = key();
    auto wider = base, taller = base, finer = base, black = base, variant = base, spot = base, cut = base;
    wider.width += 1;
    taller.height += 1;
    finer.scale = 2.5f;
    black.finish = 0;
    variant.variant = 18;
    spot.lightSpot.x += 1.0f;
    cut.cut = 18.0f;

    const auto baseImage = cache.get (base);

    for (const auto& changed : { wider, taller, finer, black, variant, spot, cut })
        EXPECT_NE (pixels (cache.get (changed)), pixels (baseImage));

    EXPECT_EQ (cache.storedPlates(), 8u);
    EXPECT_EQ (pixels (cache.get (base)), pixels (baseImage));
}

TEST_F (PlateImageCacheTest, WhenTheBudgetIsSpentTheLeastRecentlyUsedPlateGoesFirst)
{
    const auto a = key (60), b = key (61), c = key (62);
    const auto heldBefore = RenderedImageBudget::heldBytes();
    const auto one = cache.get (a);
    const auto plateBytes = static_cast<size_t> (one.getWidth() * one.getHeight()) * 4u;

    // Each plate also keeps its shadow layer, of its own size: room for two plates and a half, with their layers.
    const auto limit = heldBefore + 9 * plateBytes / 2;
    RenderedImageBudget::setByteLimit (limit);

    cache.get (b);
    cache.get (a); // a is now the more recent
    cache.get (c);

    EXPECT_TRUE (cache.isStored (a));
    EXPECT_FALSE (cache.isStored (b));
    EXPECT_TRUE (cache.isStored (c));
    EXPECT_LE (RenderedImageBudget::heldBytes(), limit);

    cache.clear();
    EXPECT_EQ (cache.storedPlates(), 0u);
    EXPECT_EQ (cache.storedBytes(), 0u);
    EXPECT_TRUE (one.isValid()); // a plate in use outlives the store
}

TEST_F (PlateImageCacheTest, ThreadsAskingAtOnceShareOneRendering)
{
    const auto before = cache.getRenderCount();
    cache.prepare (key());

    std::vector<juce::Image> answers (4);
    std::vector<std::thread> askers;

    for (auto& answer : answers)
        askers.emplace_back ([&answer, this] { answer = cache.get (key()); });

    const auto mine = cache.get (key());

    for (auto& t : askers)
        t.join();

    for (const auto& answer : answers)
        EXPECT_EQ (pixels (answer), pixels (mine));

    EXPECT_EQ (cache.getRenderCount(), before + 1);
}
} // namespace
