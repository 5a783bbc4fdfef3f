/*
 * Tests a dropdown bound by a ChoiceAttachment to the product's four-choice type parameter. A
 * GestureRecorder counts gesture begins and ends on that parameter, and the product's undo manager
 * counts undo steps. Each test drives the dropdown through keys, its menu, host changes or
 * painting, then checks the index, gestures, undo steps, help text or pixels. The fixture declares
 * the product before the dropdown, attachment and recorder because both of those take the
 * parameter when they are built. typeHelp holds three texts for four choices, so the last choice
 * has no help text.
 */
#include "framework/ui/controls/ChoiceAttachment.h"
#include "framework/ui/controls/GlassDropdown.h"
#include "framework/ui/look/Icons.h"

#include "tests/ui/ControlsFixture.h"

using namespace corvel;
using mirel::GlassDropdown;
using test::ControlsProduct;
using test::GestureRecorder;

namespace
{
const juce::StringArray typeHelp { "Low-pass: keeps the lows", "High-pass: keeps the highs",
                                   "Band-pass: keeps a band" }; // none for the last choice

class GlassDropdownTest : public test::MirelTest
{
protected:
    GlassDropdownTest() { dropdown.setBounds (0, 0, 120, 26); }

    ControlsProduct product;
    GlassDropdown dropdown;
    mirel::ChoiceAttachment attachment { dropdown, product.type(), &product.undoManager, typeHelp };
    GestureRecorder recorder { product.type() };

    // Reads the "corvelHelp" component property, which the tests below expect to hold the current
    // choice's help text.
    juce::String help() const { return dropdown.getProperties()["corvelHelp"].toString(); }
};

// One key row: the starting index, the key, whether the dropdown is enabled, whether pressKey
// reports the key as used, and the index expected afterwards.
struct KeyCase
{
    const char* what;
    int start;
    int keyCode;
    bool enabled;
    bool consumed;
    int expected;
};

// Arrows step by one and do not wrap at index 0 or 3. Other keys, and every key on a disabled
// dropdown, are passed on unused.
const KeyCase keyCases[] {
    { "Down moves to the next choice", 1, juce::KeyPress::downKey, true, true, 2 },
    { "Right moves to the next choice", 0, juce::KeyPress::rightKey, true, true, 1 },
    { "Up moves to the previous choice", 2, juce::KeyPress::upKey, true, true, 1 },
    { "Left moves to the previous choice", 1, juce::KeyPress::leftKey, true, true, 0 },
    { "Down on the last choice keeps it", 3, juce::KeyPress::downKey, true, true, 3 },
    { "Up on the first choice keeps it", 0, juce::KeyPress::upKey, true, true, 0 },
    { "other keys are not used", 1, 'a', true, false, 1 },
    { "a disabled dropdown uses no key", 1, juce::KeyPress::downKey, false, false, 1 },
    { "a disabled dropdown ignores Return", 1, juce::KeyPress::returnKey, false, false, 1 },
};
} // namespace

TEST_F (GlassDropdownTest, ArrowKeysStepWithoutWrapOneUndoStepEach)
{
    for (const auto& c : keyCases)
    {
        // Each row resets the start value, the recorder and the enabled state, because all rows
        // share one fixture and an earlier row may have moved or disabled it.
        product.setStart ("type", static_cast<float> (c.start));
        recorder.clear();
        dropdown.setEnabled (c.enabled);

        EXPECT_EQ (test::pressKey (dropdown, juce::KeyPress (c.keyCode)), c.consumed) << c.what;
        EXPECT_EQ (product.type().getIndex(), c.expected) << c.what;

        // A move makes exactly one begin/end pair and one undo step. A press that keeps the index
        // makes none, so for Down at index 3 undoAll returns 0.
        const int gestures = c.expected != c.start ? 1 : 0;
        EXPECT_EQ (recorder.begins(), gestures) << c.what;
        EXPECT_EQ (recorder.ends(), gestures) << c.what;
        EXPECT_EQ (product.undoAll(), gestures) << c.what;
    }
}

TEST_F (GlassDropdownTest, WithoutFunctionsTheArrowsAreNotUsed)
{
    // A dropdown with no attachment and no functions set.
    GlassDropdown bare;
    EXPECT_FALSE (test::pressKey (bare, juce::KeyPress (juce::KeyPress::downKey)));
    // Return is reported as used even though it has no menu to open.
    EXPECT_TRUE (test::pressKey (bare, juce::KeyPress (juce::KeyPress::returnKey))); // opens nothing
    EXPECT_EQ (bare.createAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "");
}

TEST_F (GlassDropdownTest, MenuTicksTheCurrentChoiceAndSetsOneStep)
{
    product.setStart ("type", 1.0f);

    juce::PopupMenu menu;
    dropdown.fillMenu (menu);

    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    // One item per choice, all enabled, and only the current choice (index 1) ticked.
    ASSERT_EQ (items.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (items[(size_t) i].text, ControlsProduct::typeNames[i]);
        EXPECT_TRUE (items[(size_t) i].isEnabled);
        EXPECT_EQ (items[(size_t) i].isTicked, i == 1);
    }

    // Running item 3's action directly changes the value in one gesture and one undo step, and
    // undoing restores index 1.
    items[3].action();
    EXPECT_EQ (product.type().getIndex(), 3);
    EXPECT_EQ (recorder.begins(), 1);
    EXPECT_EQ (recorder.ends(), 1);
    EXPECT_EQ (product.undoAll(), 1);
    EXPECT_EQ (product.type().getIndex(), 1);
}

TEST_F (GlassDropdownTest, MenuActionAfterTheDropdownIsGoneDoesNothing)
{
    juce::PopupMenu menu;

    {
        GlassDropdown shortLived;
        // No help texts are passed here; only the menu's actions matter.
        mirel::ChoiceAttachment shortAttachment (shortLived, product.type(), &product.undoManager);
        shortLived.fillMenu (menu);
    }

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    // Moves to the second item, whose action would set index 1 if it still reached the parameter.
    // Index 0 and no gesture show the action was dropped.
    it.next();
    it.getItem().action();
    EXPECT_EQ (product.type().getIndex(), 0);
    EXPECT_EQ (recorder.begins(), 0);
}

TEST_F (GlassDropdownTest, HelpLineAndTextFollowTheParameter)
{
    EXPECT_EQ (help(), "Low-pass: keeps the lows");
    EXPECT_EQ (dropdown.getDescription(), "Low-pass: keeps the lows");
    EXPECT_EQ (dropdown.getTitle(), "Type");
    EXPECT_EQ (dropdown.getText(), "Low-pass");

    // A preset, the host or undo changing the choice brings the help line along.
    product.type().setValueNotifyingHost (product.type().convertTo0to1 (2.0f));
    // convertTo0to1(2.0f) selects index 2 from the host side, and the help line and text follow
    // with no input on the dropdown.
    EXPECT_EQ (help(), "Band-pass: keeps a band");
    EXPECT_EQ (dropdown.getText(), "Band-pass");

    // A choice without a help text keeps the line it had.
    product.type().setValueNotifyingHost (1.0f);
    // Normalized 1.0 selects the last choice, "Notch". typeHelp has no entry for it, so the help
    // property still holds Band-pass's text.
    EXPECT_EQ (dropdown.getText(), "Notch");
    EXPECT_EQ (help(), "Band-pass: keeps a band");

    auto handler = dropdown.createAccessibilityHandler();
    // The accessibility handler reports a read-only comboBox whose value is the shown choice's
    // text.
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "Notch");
    EXPECT_TRUE (handler->getValueInterface()->isReadOnly());
}

TEST_F (GlassDropdownTest, NarrowDropdownDropsTheIconBeforeTheText)
{
    // Sets or clears the icon function, resizes to the given width and paints at scale 2.
    const auto paintWith = [this] (int width, bool icon)
    {
        dropdown.getIcon = icon ? std::function<juce::Path()> ([] { return powerIcon(); }) : nullptr;
        dropdown.setBounds (0, 0, width, 26);
        return test::paintToImage (dropdown, 2.0f);
    };

    // With room the icon is drawn; in a narrow dropdown exactly the icon-less picture remains.
    EXPECT_FALSE (test::sameImages (paintWith (140, true), paintWith (140, false)));
    // At 60 px, the painting with an icon equals the one without, so the icon is dropped whole
    // rather than squeezed.
    EXPECT_TRUE (test::sameImages (paintWith (60, true), paintWith (60, false)));

    // Every state paints at every scale.
    for (const bool enabled : { true, false })
    {
        // getIcon stays as the last paintWith call left it, which is no icon.
        dropdown.setEnabled (enabled);
        for (const auto scale : test::paintScales)
            EXPECT_GT (test::countOpaquePixels (test::paintToImage (dropdown, scale)), 0);
    }
}

TEST_F (GlassDropdownTest, TextKeepsClearOfTheChevron)
{
    struct LabelCase
    {
        int width;
        const char* text;
    };
    // The 70 px case is expected to be elided, yet it still counts as drawn text for the checks
    // below.
    const LabelCase cases[] {
        { 104, "Saw Down" }, // the LFO shape dropdown's widest choice
        { 104, "Random" },
        { 70, "Band-pass wide" }, // too long even at the smallest size: elided
        { 60, "12.5 kHz" },       // a number with its unit
    };

    GlassDropdown label;
    juce::String text;
    label.getText = [&text]
    {
        return text;
    };

    // Columns that differ between two paintings, and the leftmost bright one of the chevron, in image pixels.
    const auto rightmostDifference = [] (const juce::Image& a, const juce::Image& b)
    {
        // Starts at -1, so a pair of identical paintings yields -1. A column counts once any
        // pixel's brightness differs by more than 0.08.
        int rightmost = -1;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getBrightness() - q.getBrightness()) > 0.08f)
                    rightmost = juce::jmax (rightmost, x);
            }
        return rightmost;
    };
    const auto leftmostBright = [] (const juce::Image& image)
    {
        // Scans columns left to right and returns the first one holding a pixel brighter than 0.3,
        // or the width if none. Applied to the text-less painting, this is taken as the chevron's
        // left edge.
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                    return x;
        return image.getWidth();
    };

    for (const auto& c : cases)
        for (const auto scale : test::paintScales)
        {
            label.setBounds (0, 0, c.width, 30);
            text = {};
            const auto bare = test::paintToImage (label, scale);
            text = c.text;
            const auto labelled = test::paintToImage (label, scale);

            // Converts image columns back to component pixels. For example, a rightmost column of
            // 99 at scale 2 gives (99 + 1) / 2 = 50 px. No difference at all gives 0, which fails
            // the 20 px check.
            const auto textEnd = static_cast<float> (rightmostDifference (bare, labelled) + 1) / scale;
            const auto chevronStart = static_cast<float> (leftmostBright (bare)) / scale;
            EXPECT_GT (textEnd, 20.0f) << c.text << " at " << scale << ": the text is drawn";
            // At every scale, at least 4 component pixels must separate the end of the text from
            // the chevron.
            EXPECT_GE (chevronStart - textEnd, 4.0f) << c.text << " at " << scale;
        }
}
