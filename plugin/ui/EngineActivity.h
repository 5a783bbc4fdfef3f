#pragma once

#include <cstdint>

namespace zephra
{
class ZephraProcessor;

/** Tells, once per display frame, whether the engine's live values are current.

    The engine counts the blocks it runs; its live values keep their last stores when it stops running
    (bypassed, no audio, a host that suspends processing). Values count as stale once the count has not
    moved for `quietSeconds`, or longer when the host's blocks are long, and as live again from the
    first frame that sees it move. Before the count has been seen to move they are stale.
*/
class EngineActivity
{
public:
    static constexpr double quietSeconds = 0.1;

    /** How many of the host's longest blocks may pass unseen before the values count as stale:
        a host with long blocks moves the count only every block's length. */
    static constexpr double quietBlocks = 2.5;

    /** One frame: the engine's block count, the frame's elapsed time and the longest block the host
        announced, in seconds (0 when unknown). Answers whether the live values are current. */
    bool update (std::uint32_t processedBlocks, double dt, double longestBlockSeconds = 0.0) noexcept;

    /** One frame, with the count and the block length read from the engine. */
    bool update (const ZephraProcessor& engine, double dt) noexcept;

    bool isLive() const noexcept { return live; }

    /** True when the count moved since the frame before: the live values are as new as they get. Between
        the blocks of a host whose blocks are longer than a frame they stand still while still live. */
    bool hasNewValues() const noexcept { return fresh; }

private:
    std::uint32_t lastCount = 0;
    bool seen = false, live = false, fresh = false;
    double quietFor = 0.0;
};
} // namespace zephra
