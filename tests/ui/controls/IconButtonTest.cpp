/*
 * Tests the icon button's input from mouse, Return key and accessibility, along with its hover and
 * press state, title and help text, and icon colour. The fixture's button is 28 px square, carries
 * the save icon and a help text, and counts clicks through onClick. One table loop crosses input
 * actions with the enabled and active flags. The remaining tests set states directly, or paint the
 * button at scale 2 and read pixels.
 */
#include "framework/ui/controls/IconButton.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;

namespace
{
class IconButtonTest : public test::GuiTest
{
protected:
    IconButtonTest()
    {
        button.setBounds (0, 0, 28, 28);
        button.onClick = [this] { ++clicks; };
    }

    IconButton button { saveIcon(), "Save: store the current settings as a user preset" };
    int clicks = 0;
};

enum class Action
{
    click,
    releaseOutside,
    returnKey,
    shiftReturn,
    accessibilityPress
};

// clicked is whether onClick fires. keyUsed is what pressKey reports, and it stays false for
// non-key actions.
struct Case
{
    const char* what;
    Action action;
    bool enabled;
    bool active;
    bool clicked;
    bool keyUsed;
};

// Return is reported as used even when the button is inactive or disabled, though no click fires
// then. Shift+Return is left unused. A release outside the button clicks nothing.
constexpr Case cases[] {
    { "click", Action::click, true, true, true, false },
    { "release outside", Action::releaseOutside, true, true, false, false },
    { "return", Action::returnKey, true, true, true, true },
    { "shift+return", Action::shiftReturn, true, true, false, false },
    { "accessibility", Action::accessibilityPress, true, true, true, false },
    { "click inactive", Action::click, true, false, false, false },
    { "return inactive", Action::returnKey, true, false, false, true },
    { "accessibility inactive", Action::accessibilityPress, true, false, false, false },
    { "click disabled", Action::click, false, true, false, false },
    { "return disabled", Action::returnKey, false, true, false, true },
    { "accessibility disabled", Action::accessibilityPress, false, true, false, false },
};
} // namespace

TEST_F (IconButtonTest, InputTable)
{
    for (const auto& c : cases)
    {
        // The rows share one button, so the count and both flags are reset each time.
        clicks = 0;
        button.setEnabled (c.enabled);
        button.active = c.active;
        bool keyUsed = false;

        switch (c.action)
        {
            case Action::click: test::click (button); break;
            // Presses at the centre (14, 14) and releases at x = 40, outside the 28 px button.
            case Action::releaseOutside: test::click (button, { 14.0f, 14.0f }, { 40.0f, 14.0f }); break;
            case Action::returnKey: keyUsed = test::pressKey (button, juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Action::shiftReturn:
                keyUsed = test::pressKey (button, juce::KeyPress (juce::KeyPress::returnKey,
                                                                  juce::ModifierKeys::shiftModifier, 0));
                break;
            case Action::accessibilityPress: test::accessibilityPress (button); break;
        }

        EXPECT_EQ (clicks, c.clicked ? 1 : 0) << c.what;
        EXPECT_EQ (keyUsed, c.keyUsed) << c.what;
        // Whatever the action, no row may leave the button showing pressed.
        EXPECT_FALSE (button.isPressed()) << c.what << ": pressed is cleared on every release";
    }
}

TEST_F (IconButtonTest, HoverAndPressFollowEnablement)
{
    test::mouseEnter (button);
    EXPECT_TRUE (button.isHovered());
    test::mouseDown (button, { 14.0f, 14.0f });
    EXPECT_TRUE (button.isPressed());

    // Disabling clears hover and press that were already set. While disabled, neither entering nor
    // pressing sets them again.
    button.setEnabled (false);
    EXPECT_FALSE (button.isHovered());
    EXPECT_FALSE (button.isPressed());

    test::mouseEnter (button);
    test::mouseDown (button, { 14.0f, 14.0f });
    EXPECT_FALSE (button.isHovered());
    EXPECT_FALSE (button.isPressed());
}

TEST_F (IconButtonTest, TitleAndHelpText)
{
    // The title is the help text up to its colon. A text without a colon becomes the whole title.
    EXPECT_EQ (button.getTitle(), "Save");
    EXPECT_EQ (button.getProperties()["corvelHelp"].toString(), "Save: store the current settings as a user preset");
    EXPECT_EQ (button.getDescription(), "Save: store the current settings as a user preset");

    IconButton previous (previousIcon(), "Previous preset");
    EXPECT_EQ (previous.getTitle(), "Previous preset");
}

TEST_F (IconButtonTest, IconColourFollowsState)
{
    Accent accent;
    // Applies the studio skin so the theme colours compared below are fixed.
    applySkin (Skin::studio, accent);
    const auto& t = theme();

    // The save icon's stem runs down the middle; probe it.
    const auto stemColour = [this]
    {
        // The 28 px button paints as 56 image pixels at scale 2, so column 28 is its middle. The
        // scan keeps the most opaque pixel in rows 14 to 29, so faint antialiased edges do not
        // decide the colour.
        const auto image = test::paintToImage (button, 2.0f);
        juce::Colour best;
        for (int y = 14; y < 30; ++y)
            if (const auto c = image.getPixelAt (28, y); c.getAlpha() > best.getAlpha())
                best = c;
        return best;
    };

    // Alpha is forced to 1 so that only the colour is compared.
    EXPECT_EQ (stemColour().withAlpha (1.0f), t.textDim);
    button.active = false;
    EXPECT_EQ (stemColour().withAlpha (1.0f), t.textDisabled);
    button.active = true;
    button.toggled = true;
    // Active and toggled paints the icon in the accent's primary colour. Inactive uses
    // textDisabled, and plain active uses textDim.
    EXPECT_EQ (stemColour().withAlpha (1.0f), t.accent.primary);
}
