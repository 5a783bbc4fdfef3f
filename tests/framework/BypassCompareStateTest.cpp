// The bypass compare's one-word state: an ending runs once, and a reader of the user's bypass never takes a
// value from the middle of a start or an ending. The moments between two reads are played by the reader itself.

#include "framework/state/BypassCompareState.h"

#include <gtest/gtest.h>

namespace
{
using corvel::BypassCompareState;
using Phase = BypassCompareState::Phase;

TEST (BypassCompareState, AnEndingBegunTwiceRunsOnceAndGivesBackWhatTheStartHeld)
{
    BypassCompareState state;
    EXPECT_FALSE (state.beginEnding().has_value()) << "no compare to end";

    state.start ({ true, false, true });
    EXPECT_EQ (state.phase(), Phase::running);

    const auto held = state.beginEnding();
    ASSERT_TRUE (held.has_value());
    EXPECT_TRUE (held->bypass);
    EXPECT_FALSE (held->levelMatch);
    EXPECT_TRUE (held->delta);
    EXPECT_EQ (state.phase(), Phase::ending) << "a start must wait until what was held is given back";
    EXPECT_FALSE (state.beginEnding().has_value()) << "another thread ending it too";

    state.finishEnding();
    EXPECT_EQ (state.phase(), Phase::idle);

    state.start ({ false, true, false });
    const auto next = state.beginEnding();
    ASSERT_TRUE (next.has_value());
    EXPECT_FALSE (next->bypass);
    EXPECT_TRUE (next->levelMatch);
    EXPECT_FALSE (next->delta);
}

struct ReadCase
{
    const char* name;
    void (*before) (BypassCompareState&);
    void (*duringFirstRead) (BypassCompareState&); // what another thread does between the reader's two looks
    bool liveAtFirstRead, liveAfterwards, expected;
};

void startHoldingBypassOff (BypassCompareState& s)
{
    s.start ({ false, false, false });
}

void endFully (BypassCompareState& s)
{
    if (s.beginEnding().has_value())
        s.finishEnding();
}

const ReadCase readCases[] {
    { "no compare", nullptr, nullptr, true, true, true },
    { "a compare running", startHoldingBypassOff, nullptr, true, true, false },
    { "a compare ending",
      [] (BypassCompareState& s)
      {
          startHoldingBypassOff (s);
          (void) s.beginEnding();
      },
      nullptr, true, true, false },
    // The flip of a compare starting is read live; the start is seen at the second look, and the held value wins.
    { "a start during the read", nullptr, startHoldingBypassOff, true, true, false },
    // The flip is read live while the compare runs, then another thread ends it and the host sets bypass off.
    { "an ending during the read", startHoldingBypassOff, endFully, true, false, false },
    // A whole compare between the two looks reads as the same phase, but never as the same word.
    { "a compare started and ended during the read", nullptr,
      [] (BypassCompareState& s)
      {
          startHoldingBypassOff (s);
          endFully (s);
      },
      true, false, false },
};

TEST (BypassCompareState, TheUsersBypassIsLiveOnlyWhileNoCompareMovesIt)
{
    for (const auto& c : readCases)
    {
        SCOPED_TRACE (c.name);
        BypassCompareState state;

        if (c.before != nullptr)
            c.before (state);

        int reads = 0;
        const auto read = [&]
        {
            if (reads++ == 0)
            {
                if (c.duringFirstRead != nullptr)
                    c.duringFirstRead (state);

                return c.liveAtFirstRead;
            }

            return c.liveAfterwards;
        };

        EXPECT_EQ (state.usersBypass (read), c.expected);
    }
}
} // namespace
