#include "framework/ui/surfaces/BakedImages.h"
#include "framework/ui/surfaces/PlateImageCache.h"

#include "tests/support/GuiHarness.h"

#include <chrono>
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

/** Plates large enough that a worker is still at them when the release comes, of sizes no baked pack holds, so
    every one of them is rendered.
*/
class PlateImageCacheRelease : public PlateImageCacheTest
{
protected:
    void SetUp() override
    {
        if (! cache.rendersOnWorkers())
            GTEST_SKIP() << "a single core renders every plate where it is asked for";

        releaseRenderedImages();
        ASSERT_EQ (RenderedImageBudget::heldBytes(), 0u);
    }

    static PlateImageKey largeKey (int width, int height = 301)
    {
        const auto key = PlateImageKey { width, height, 3.0f, 1, 5, { 0.3f * static_cast<float> (width), 6.4f }, 18.0f };
        const auto prefix = "plate " + juce::String (width) + "x" + juce::String (height) + " ";

        for (const auto& baked : bakedImages().getKeys())
            EXPECT_FALSE (baked.startsWith (prefix)) << "the pack holds " << baked;

        return key;
    }

    void expectNothingHeldOnceIdle()
    {
        ASSERT_TRUE (cache.waitUntilWorkersAreIdle (120000));
        EXPECT_EQ (RenderedImageBudget::heldBytes(), 0u) << "plates and their shadow layers, all stores together";
        EXPECT_EQ (cache.storedPlates(), 0u);
        EXPECT_EQ (cache.storedBytes(), 0u);
    }

    static constexpr int mostWorkers = 3;
};

TEST_F (PlateImageCacheRelease, RendersAskedForBeforeAReleaseStoreNothing)
{
    const auto before = cache.getRenderCount();

    for (const auto width : { 401, 403, 405, 407, 409, 411 })
        cache.prepare (largeKey (width));

    releaseRenderedImages();
    expectNothingHeldOnceIdle();

    // Only the plates a worker had already begun were rendered; the queued ones were taken off.
    EXPECT_LE (cache.getRenderCount() - before, mostWorkers);
}

TEST_F (PlateImageCacheRelease, ReleasesCrossingRendersInFlightLeaveNothingBehindAndKeepNoAskerWaiting)
{
    for (int round = 0; round < 10; ++round)
    {
        const auto asked = largeKey (420 + 2 * round);

        for (int plate = 1; plate < 4; ++plate)
            cache.prepare (largeKey (420 + 2 * round, 301 + 2 * plate));

        cache.prepare (asked);

        // A painter that asked before the release gets its plate whichever side of it the rendering finishes.
        juce::Image answer;
        std::thread painter ([&] { answer = cache.get (asked); });
        std::this_thread::sleep_for (std::chrono::milliseconds ((round * 17) % 60));
        releaseRenderedImages();
        painter.join();

        ASSERT_TRUE (answer.isValid()) << "round " << round;
        EXPECT_EQ (answer.getWidth(), (asked.width + 64) * 3) << "round " << round;
    }

    expectNothingHeldOnceIdle();
}

TEST_F (PlateImageCacheRelease, PlatesAskedForAfterAReleaseAreStoredAsBefore)
{
    const PlateImageKey keys[] { largeKey (441), largeKey (443), largeKey (445) };

    for (const auto& key : keys)
        cache.prepare (key);

    releaseRenderedImages();

    // The same plates again, while the workers may still be finishing the ones released.
    for (const auto& key : keys)
        cache.prepare (key);

    size_t plateBytes = 0;

    for (const auto& key : keys)
    {
        const auto image = cache.get (key);
        EXPECT_TRUE (corvel::test::samePixelBytes (image, renderPlateImage (key)));
        plateBytes += static_cast<size_t> (image.getWidth() * image.getHeight()) * 4u;
    }

    ASSERT_TRUE (cache.waitUntilWorkersAreIdle (120000));

    for (const auto& key : keys)
        EXPECT_TRUE (cache.isStored (key));

    EXPECT_EQ (cache.storedBytes(), plateBytes);
    EXPECT_EQ (RenderedImageBudget::heldBytes(), 2 * plateBytes); // each plate and its shadow layer, of its size
}
