#include "framework/state/Clock.h"

#include <atomic>

namespace corvel::clock
{
namespace
{
    juce::uint32 systemMilliseconds() noexcept
    {
        return juce::Time::getMillisecondCounter();
    }

    // Relaxed is enough: a replacement is installed before the blocks it should time are run.
    std::atomic<MillisecondSource> currentSource { &systemMilliseconds };
} // namespace

juce::uint32 millisecondCounter() noexcept
{
    return currentSource.load (std::memory_order_relaxed)();
}

void setMillisecondSource (MillisecondSource source) noexcept
{
    currentSource.store (source != nullptr ? source : &systemMilliseconds, std::memory_order_relaxed);
}
} // namespace corvel::clock
