/*
 * Decides each display frame whether the engine's live values are current, from whether its
 * processed-block counter moved; the engine overload derives the longest block in seconds from the
 * sample rate and block size.
 */
#include "plugin/ui/EngineActivity.h"

#include "plugin/ZephraProcessor.h"

#include <algorithm>

namespace zephra
{
bool EngineActivity::update (std::uint32_t processedBlocks, double dt, double longestBlockSeconds) noexcept
{
    fresh = seen && processedBlocks != lastCount;
    seen = true;
    lastCount = processedBlocks;

    if (fresh)
    {
        quietFor = 0.0;
        live = true;
    }
    else
    {
        quietFor += dt;
        // Values go stale after the larger of 0.1 s and 2.5 blocks: 4096-sample blocks at 48 kHz
        // give 0.213 s.
        live = live && quietFor < std::max (quietSeconds, quietBlocks * longestBlockSeconds);
    }

    return live;
}

bool EngineActivity::update (const ZephraProcessor& engine, double dt) noexcept
{
    const auto rate = engine.getSampleRate();
    const auto longestBlock = rate > 0.0 ? engine.getBlockSize() / rate : 0.0;
    return update (engine.processedBlocks.load (std::memory_order_relaxed), dt, longestBlock);
}
} // namespace zephra
