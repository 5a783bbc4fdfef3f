#include "plugin/CombDelayLine.h"

#include <algorithm>
#include <cstdint>

namespace zephra
{
namespace
{
    constexpr double delayRangeDivisor = 15.0;
    constexpr int delayRangeMargin = 11;
    constexpr int interpolatorReach = 4;    // four taps of the Catmull-Rom read
}

int CombDelayLine::sizeFor (double oversampledRate) noexcept
{
    // Smear the bits right and add one: the next power of two strictly above the value.
    auto v = static_cast<std::uint32_t> (delayRangeMargin + static_cast<int> (oversampledRate / delayRangeDivisor));
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int> (v + 1);
}

void CombDelayLine::prepare (int newSize)
{
    size = std::max (newSize, interpolatorReach);
    buffer.assign (static_cast<size_t> (size), 0.0f);
    writeIndex = 0;
}

void CombDelayLine::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

float CombDelayLine::read (float delaySamples) const noexcept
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

void CombDelayLine::write (float value) noexcept
{
    if (buffer.empty())
        return;

    buffer[static_cast<size_t> (writeIndex)] = value;
    writeIndex = (writeIndex + 1) & (size - 1);
}
} // namespace zephra
