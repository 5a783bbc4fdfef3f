#include "plugin/CombDelayLine.h"

#include <algorithm>
#include <cstdint>

namespace zephra
{
namespace
{
    constexpr double delayRangeDivisor = 15.0;
    constexpr int delayRangeMargin = 11;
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
    size = std::max (newSize, CombDelayLine::interpolatorReach);
    buffer.assign (static_cast<size_t> (size), 0.0f);
    writeIndex = 0;
}

void CombDelayLine::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

} // namespace zephra
