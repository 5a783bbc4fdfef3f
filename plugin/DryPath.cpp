/*
 * Delays the dry signal by whole samples across blocks; matchLatency sizes the memory that delay
 * then reads and refills.
 */
#include "plugin/DryPath.h"

#include <algorithm>

namespace zephra::dry
{
void matchLatency (std::vector<float>& memory, int latency)
{
    const auto length = static_cast<size_t> (std::max (latency, 0));

    if (memory.size() != length)
        memory.assign (length, 0.0f);
}

void delay (std::vector<float>& memory, const float* input, float* output, int n) noexcept
{
    const auto length = static_cast<int> (memory.size());
    auto* held = memory.data();

    if (length == 0)
    {
        std::copy (input, input + n, output);
        return;
    }

    // Example with length 3 and n 5: the three held samples come out first, then inputs 0 and 1,
    // and inputs 2 to 4 become the new memory.
    const auto fromMemory = std::min (n, length);
    std::copy (held, held + fromMemory, output);
    std::copy (input, input + (n - fromMemory), output + fromMemory);

    if (n >= length)
    {
        std::copy (input + n - length, input + n, held);
    }
    else
    {
        std::copy (held + n, held + length, held);
        std::copy (input, input + n, held + length - n);
    }
}
} // namespace zephra::dry
