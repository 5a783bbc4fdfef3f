/*
 * Drives EngineActivity::update once per 60 Hz frame with a processed-block count and checks when
 * it reports the engine's values as live. Values become live only after the count is seen to move,
 * and stay live while it moves at a pace the announced longest block allows. They go stale about
 * 100 ms after it stops, and turn live again with the next block.
 */
#include "plugin/ui/EngineActivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zephra
{
namespace
{
struct ActivityCase
{
    const char* what;
    int framesPerBlock;       // the count moves every that many frames; 0: never
    double longestBlockSeconds;
    bool liveAfterwards;
};

constexpr double frame = 1.0 / 60.0;

// 512 samples at 48 kHz is about 10.7 ms, so a block every 8 frames (133 ms) counts as gone quiet.
// 8192 samples at 44.1 kHz is about 186 ms, so a block every 11 frames (183 ms) must still count
// as live.
constexpr ActivityCase activityCases[] {
    { "a block every frame", 1, 512.0 / 48000.0, true },
    { "never a block: stale from the start", 0, 512.0 / 48000.0, false },
    { "a block every 133 ms with short blocks announced: gone quiet", 8, 512.0 / 48000.0, false },
    { "a host with 8192-sample blocks at 44.1 kHz, one every 11 frames", 11, 8192.0 / 44100.0, true },
};
} // namespace

TEST (EngineActivity, ValuesAreLiveWhileTheBlockCountMoves)
{
    for (const auto& c : activityCases)
    {
        EngineActivity activity;
        // The count's starting value does not make the first frame live; only its change does.
        std::uint32_t count = 7;
        std::vector<bool> live;

        for (int i = 0; i < 120; ++i)
        {
            if (c.framesPerBlock > 0 && i % c.framesPerBlock == 0)
                ++count;

            live.push_back (activity.update (count, frame, c.longestBlockSeconds));
        }

        EXPECT_FALSE (live.front()) << c.what << ": nothing seen to move yet";
        EXPECT_EQ (live.back(), c.liveAfterwards) << c.what;

        if (c.liveAfterwards)
        {
            const auto firstLive = std::find (live.begin(), live.end(), true);
            // Once live, a steady case must never drop back to stale for a single frame before the
            // end.
            EXPECT_EQ (std::count (firstLive, live.end(), false), 0) << c.what << ": never flickers";
        }
    }

    // Stale about 100 ms after the last block, live again with the next one.
    EngineActivity activity;
    activity.update (1, frame);
    EXPECT_TRUE (activity.update (2, frame));
    EXPECT_TRUE (activity.hasNewValues());

    int frames = 0;
    // This part omits the longest-block argument. At 16.7 ms a frame, about 6 frames make 100 ms.
    while (activity.update (2, frame))
        ++frames;

    EXPECT_NEAR (frames, 6, 1) << "stale after about 100 ms";
    EXPECT_FALSE (activity.hasNewValues());
    EXPECT_TRUE (activity.update (3, frame));
}
} // namespace zephra
