#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace corvel
{
/** Where the bypass compare stands, together with what it holds for the user, in one atomic word.

    A compare begins only on the message thread but may end on any thread (the host's automation of
    bypass, a state restore), and a host may save its state on any thread too. One word read at once
    keeps each of them from ever pairing the phase of one compare with the settings of another, and
    needs no lock.

    The phases go idle -> running (a start, message thread), running -> ending (whichever thread
    ends it first) and ending -> idle (that same thread, once it has given back what the compare
    held). Only a start leaves idle, so a start never falls into the moment where the flags the
    compare forced are still set, and an ending begun twice runs once. Every access is sequentially
    consistent, so a reader that sees a phase also sees what was written before it was set.
*/
class BypassCompareState
{
public:
    enum class Phase : std::uint32_t
    {
        idle,
        running,
        ending
    };

    /** What the user had set before the compare forced its own. */
    struct Held
    {
        bool bypass = false, levelMatch = false, delta = false;
    };

    Phase phase() const noexcept { return phaseOf (word.load()); }

    /** Message thread, idle only: the compare runs from here, holding `held`. */
    void start (Held held) noexcept;

    /** Any thread: a running compare begins to end, and what it held is returned for the caller to
        give back before finishEnding(). Nothing when no compare runs, or another thread ends it. */
    std::optional<Held> beginEnding() noexcept;

    /** The thread whose beginEnding() returned the settings: idle again. */
    void finishEnding() noexcept;

    /** The bypass the user has set: what `liveBypass` reads while no compare runs, and what the
        compare holds while it runs or ends. A compare that starts or ends during the read is read
        again, so a value the compare moved is never taken for the user's. Any thread, no lock. */
    template <typename LiveBypass>
    bool usersBypass (LiveBypass&& liveBypass) const
    {
        for (;;)
        {
            const auto before = word.load();
            const auto live = liveBypass();

            if (word.load() == before)
                return phaseOf (before) == Phase::idle ? live : heldOf (before).bypass;
        }
    }

private:
    // The word: the phase in bits 0-1, what is held in bits 2-4, and the number of starts above
    // them, so that no two moments of different compares ever read as the same word.
    static constexpr std::uint32_t phaseMask = 3, bypassBit = 4, levelMatchBit = 8, deltaBit = 16, startUnit = 32;

    static Phase phaseOf (std::uint32_t w) noexcept { return static_cast<Phase> (w & phaseMask); }
    static Held heldOf (std::uint32_t w) noexcept;
    static std::uint32_t withPhase (std::uint32_t w, Phase p) noexcept
    {
        return (w & ~phaseMask) | static_cast<std::uint32_t> (p);
    }

    std::atomic<std::uint32_t> word { 0 };
    static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
};
} // namespace corvel
