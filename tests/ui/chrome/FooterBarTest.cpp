#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/chrome/FooterBar.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;

namespace
{
/** A content component with a plate holding a knob, a muted child and a bare child, and the footer watching it. */
class FooterTest : public test::GuiTest
{
protected:
    FooterTest()
    {
        Accent accent;
        applySkin (Skin::mirel, accent);

        content.setBounds (0, 0, 820, 620);
        content.addAndMakeVisible (plate);
        plate.addAndMakeVisible (knob);
        plate.addAndMakeVisible (muted);
        muted.addAndMakeVisible (insideMuted);
        content.addAndMakeVisible (bare);
        content.addAndMakeVisible (footer);

        plate.setBounds (10, 60, 300, 200);
        knob.setBounds (10, 10, 50, 50);
        muted.setBounds (100, 10, 50, 50);
        insideMuted.setBounds (5, 5, 10, 10);
        bare.setBounds (400, 60, 50, 50);
        footer.setBounds (0, 588, 820, 32);

        setHelpText (plate, "Plate help");
        setHelpText (knob, "Cutoff: drag to set the corner frequency");
        setHelpText (muted, "");
    }

    /** The footer hears the watched content's mouse events as a listener; deliver them to it the same way. */
    void enter (juce::Component& c) { footer.mouseEnter (test::mouseEventAt (c, { 1.0f, 1.0f })); }
    void move (juce::Component& c, float x) { footer.mouseMove (test::mouseEventAt (c, { x, 1.0f })); }
    void exit (juce::Component& c) { footer.mouseExit (test::mouseEventAt (c, { 1.0f, 1.0f })); }

    ~FooterTest() override
    {
        Accent accent;
        applySkin (Skin::studio, accent);
    }

    juce::Component content, plate, knob, muted, insideMuted, bare;
    FooterBar footer { content };
};

TEST_F (FooterTest, HelpIsLookedUpThroughTheParents)
{
    struct Case
    {
        juce::Component* component;
        const char* help;
    };

    const Case cases[] {
        { &knob, "Cutoff: drag to set the corner frequency" },
        { &plate, "Plate help" },
        { &insideMuted, "" }, // an empty text still ends the search and hides the plate's
        { &muted, "" },
        { &bare, "" },
        { &content, "" },
    };

    for (const auto& c : cases)
    {
        enter (*c.component);
        EXPECT_EQ (footer.getHelp(), c.help) << c.component->getBounds().toString();
    }
}

TEST_F (FooterTest, MovesWithinOneControlKeepTheTextAndLeavingClearsIt)
{
    enter (knob);
    move (knob, 20.0f);
    EXPECT_EQ (footer.getHelp(), "Cutoff: drag to set the corner frequency");

    exit (knob);
    EXPECT_EQ (footer.getHelp(), "");

    enter (plate);
    EXPECT_EQ (footer.getHelp(), "Plate help");

    enter (bare);
    EXPECT_EQ (footer.getHelp(), "");
}

TEST_F (FooterTest, HintByWidth)
{
    const auto longWidth = (int) std::ceil (juce::GlyphArrangement::getStringWidth (textFont (12.0f, 0),
                                                                                  FooterBar::longHint));
    EXPECT_EQ (footer.textForWidth (longWidth), FooterBar::longHint);
    EXPECT_EQ (footer.textForWidth (longWidth - 1), FooterBar::shortHint);

    enter (knob);
    EXPECT_EQ (footer.textForWidth (100), "Cutoff: drag to set the corner frequency");
}

TEST_F (FooterTest, ItemsAreRightAlignedAndTheTextBoxEndsBeforeThem)
{
    juce::Component a, b, c;
    footer.addItem (&a, 96);
    footer.addItem (&b, 84);
    footer.addItem (&c, 104);

    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (716, 6, 96, 22));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (624, 6, 84, 22));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (512, 6, 104, 22));
    EXPECT_EQ (footer.textBox(), juce::Rectangle<int> (14, 2, 486, 30));

    c.setVisible (false); // the box reaches to the leftmost visible item
    EXPECT_EQ (footer.textBox(), juce::Rectangle<int> (14, 2, 598, 30));

    // Too narrow for all three: the ones without room get no width at the left margin.
    footer.setBounds (0, 0, 200, 32);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (96, 6, 96, 22));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (8, 6, 80, 22));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (8, 6, 0, 22));

    footer.removeChildComponent (&a);
    footer.removeChildComponent (&b);
    footer.removeChildComponent (&c);
}

TEST_F (FooterTest, DrawsTheLineOnlyWhereThereIsRoom)
{
    // The background is drawn at 0.7 alpha, so only text reaches a high alpha inside the text box.
    const auto inkInTextBox = [this]
    {
        const auto image = test::paintToImage (footer);
        return test::countOpaquePixels (image.getClippedImage (footer.textBox().withWidth (juce::jmax (1, footer.textBox().getWidth()))), 200);
    };

    footer.setBounds (0, 0, 820, 32);
    EXPECT_GT (inkInTextBox(), 0);

    footer.setBounds (0, 0, 118, 32); // a 90 px box: the short hint in two lines
    ASSERT_EQ (footer.textBox().getWidth(), 90);
    EXPECT_GT (inkInTextBox(), 0);

    footer.setBounds (0, 0, 117, 32); // 89 px: nothing
    EXPECT_EQ (inkInTextBox(), 0);
}

TEST_F (FooterTest, TooLongForOneLineGoesToTwoSmallerLines)
{
    footer.setBounds (0, 0, 260, 32);
    setHelpText (knob, "A help text far too long for one line of this narrow footer, so it wraps");
    enter (knob);

    const auto image = test::paintToImage (footer);
    const auto ink = test::opaqueBounds (image.getClippedImage (footer.textBox()), 150);
    EXPECT_GT (ink.getHeight(), 14); // two lines of 11 px text
}
} // namespace
