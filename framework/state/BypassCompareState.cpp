#include "framework/state/BypassCompareState.h"

#include <juce_core/juce_core.h>

namespace corvel
{
void BypassCompareState::start (Held held) noexcept
{
    // Nothing but a start leaves idle, so no other thread writes the word until this store.
    const auto before = word.load();
    jassert (phaseOf (before) == Phase::idle);

    // The count of starts wraps after 2^27 compares, far beyond what any one read could span.
    auto next = (before & ~(phaseMask | bypassBit | levelMatchBit | deltaBit)) + startUnit;
    next |= (held.bypass ? bypassBit : 0u) | (held.levelMatch ? levelMatchBit : 0u) | (held.delta ? deltaBit : 0u);
    word.store (withPhase (next, Phase::running));
}

std::optional<BypassCompareState::Held> BypassCompareState::beginEnding() noexcept
{
    auto current = word.load();

    while (phaseOf (current) == Phase::running)
        if (word.compare_exchange_weak (current, withPhase (current, Phase::ending)))
            return heldOf (current);

    return std::nullopt;
}

void BypassCompareState::finishEnding() noexcept
{
    auto current = word.load();
    jassert (phaseOf (current) == Phase::ending);
    word.store (withPhase (current, Phase::idle));
}

BypassCompareState::Held BypassCompareState::heldOf (std::uint32_t w) noexcept
{
    return { (w & bypassBit) != 0, (w & levelMatchBit) != 0, (w & deltaBit) != 0 };
}
} // namespace corvel
