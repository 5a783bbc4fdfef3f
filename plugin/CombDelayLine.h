#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zephra
{
/** The comb's circular delay memory: a power-of-two buffer read with a Catmull-Rom interpolator,
    so the comb can be tuned between whole samples and glide without zipper noise.
*/
struct CombDelayLine
{
    /** The buffer size for an oversampled rate: the smallest power of two above the longest delay
        (20 Hz at a 4x rate of 44.1 kHz needs 8820 samples; the design reserves rate / 15 + 11).
    */
    static int sizeFor (double oversampledRate) noexcept;

    /** Allocates `newSize` zeros (a power of two, at least 4). */
    void prepare (int newSize);

    /** Clears the memory, keeping its size. */
    void reset() noexcept;

    /** The value lying `delaySamples` behind the sample about to be written (the loop delay),
        clamped to the reach of the buffer: 2 to size - 3 samples.
    */
    float read (float delaySamples) const noexcept;

    void write (float value) noexcept;

    std::vector<float> buffer;
    int size = 4;
    int writeIndex = 0;

    static constexpr int interpolatorReach = 4;    // four taps of the Catmull-Rom read
};

// Defined here so the block engine's per-sample loop can inline them.
inline float CombDelayLine::read (float delaySamples) const noexcept
{
    if (buffer.empty())
        return 0.0f;

    const auto mask = size - 1;

    // One sample of the loop delay is the write itself; the interpolator's taps must stay inside.
    const auto d = std::min (static_cast<float> (size - interpolatorReach), std::max (delaySamples - 1.0f, 1.0f));
    const auto i = static_cast<int> (d);
    const auto f = d - static_cast<float> (i);

    const auto w = writeIndex;
    const auto p0 = buffer[static_cast<size_t> ((w - i) & mask)];
    const auto p1 = buffer[static_cast<size_t> ((w - i - 1) & mask)];
    const auto p2 = buffer[static_cast<size_t> ((w - i - 2) & mask)];
    const auto p3 = buffer[static_cast<size_t> ((w - i - 3) & mask)];

    const auto c1 = 0.5f * (p2 - p0);
    const auto c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const auto c3 = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
    return ((c3 * f + c2) * f + c1) * f + p1;
}

inline void CombDelayLine::write (float value) noexcept
{
    if (buffer.empty())
        return;

    buffer[static_cast<size_t> (writeIndex)] = value;
    writeIndex = (writeIndex + 1) & (size - 1);
}
} // namespace zephra
