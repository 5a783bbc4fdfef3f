/*
 * Checks that ShowingState::isShowing, asked once per display frame, is false until the
 * component's window is on the desktop, then follows hiding of the child or any parent within the
 * same call, and turns false once the window leaves the desktop. The window half is skipped where
 * no DISPLAY variable is set.
 */
#include "framework/ui/analyser/ShowingState.h"

#include "tests/support/DisplayLock.h"
#include "tests/support/GuiHarness.h"

#include <cstdlib>

using namespace corvel;

namespace
{
constexpr float frame = 1.0f / 60.0f;

class ShowingStateTest : public test::GuiTest
{
};

TEST_F (ShowingStateTest, FollowsVisibilityAtOnceAndNeedsAWindow)
{
    juce::Component window, child;
    window.setBounds (0, 0, 60, 40);
    child.setBounds (5, 5, 20, 20);
    window.addAndMakeVisible (child);
    window.setVisible (true);

    ShowingState state;
    // Both components are visible here, yet with no desktop window the answer must still be false.
    EXPECT_FALSE (state.isShowing (child, frame)) << "no window";

    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display for a window";

    test::ScopedDisplayLock display;
    window.addToDesktop (0);
    EXPECT_TRUE (state.isShowing (child, frame));

    // Hiding any parent counts in the same frame, between the window checks.
    window.setVisible (false);
    EXPECT_FALSE (state.isShowing (child, frame));
    window.setVisible (true);
    EXPECT_TRUE (state.isShowing (child, frame));
    child.setVisible (false);
    EXPECT_FALSE (state.isShowing (child, frame));
    child.setVisible (true);

    // Over thirty frames in a row, every answer must agree with the component's own isShowing().
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (state.isShowing (child, frame), child.isShowing());

    window.removeFromDesktop();
    EXPECT_FALSE (state.isShowing (child, frame));
}
} // namespace
