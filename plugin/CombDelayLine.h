#pragma once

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
};
} // namespace zephra
