/*
 * Tests the header bar's layout, its A/B chips, undo and redo buttons, preset field and name
 * elision, the preset browser it opens, the redo icon and the instrument title size. The fixture
 * puts a bar in a plain parent that stands for the editor's content, with the mirel skin forced
 * for the fixture's lifetime. Tests act through simulated clicks or parameter gestures on the test
 * product, then pump the message queue, because the bar learns of most changes through
 * asynchronous change messages. The geometry checks compare exact pixel rectangles, so any change
 * to the bar's layout constants shows up here first.
 */
#include "tests/ui/EditorFixture.h"

#include "framework/ui/look/Fonts.h"
#include "framework/ui/chrome/PresetBrowser.h"

#include <cmath>
#include <cstdlib>

using namespace corvel;

namespace
{
using Rect = juce::Rectangle<int>;

/** A bar on its own, in a parent that stands for the editor's content. */
class HeaderTest : public test::GuiTest
{
protected:
    // The skin is forced and applied before the bar is sized. The 820 x 620 content and the 52 px
    // bar are the sizes that the tests' expected rectangles are worked out from.
    HeaderTest()
    {
        forcedSkin() = Skin::mirel;
        Accent accent;
        applySkin (Skin::mirel, accent);
        content.setBounds (0, 0, 820, 620);
        content.addAndMakeVisible (header);
        header.setBounds (0, 0, 820, 52);
    }

    // Detaches the bar, drops the forced skin and applies the studio skin again, so later tests in
    // the same process start from it whatever this fixture changed.
    ~HeaderTest() override
    {
        content.removeChildComponent (&header);
        forcedSkin().reset();
        Accent accent;
        applySkin (Skin::studio, accent);
    }

    // The value is normalised to 0..1 and set inside a begin/end gesture, as a host would send it.
    // The final pump delivers the change messages that the bar's buttons and preset field refresh
    // from.
    void changeGain (float normalised)
    {
        auto& gain = *processor.parameters.getParameter ("gain");
        gain.beginChangeGesture();
        gain.setValueNotifyingHost (normalised);
        gain.endChangeGesture();
        processor.parameters.copyState(); // moves the value into the tree, where the undo manager sees it
        test::pumpPendingMessages();
    }

    test::ScopedTemporaryHome home { "header-home" };
    test::TestProduct processor;
    juce::Component content;
    HeaderBar header { processor, "Zephra" };
};

// Widths below the group's need leave the group at x 0, while the save button keeps its place at
// its right end. At 420 px the group is centred over the whole bar: (420 - 330) / 2 = 45. Chip A
// and the undo button are the first to collapse to zero width, while settings, copy and chip B
// keep their full size.
TEST_F (HeaderTest, NarrowBarShrinksTheClusterFromTheLeftAndKeepsTheGroupCentred)
{
    header.setSize (329, 52);
    EXPECT_EQ (header.getPreviousButton().getX(), 0); // (329 - 330) / 2 truncates to 0
    EXPECT_EQ (header.getSaveButton().getX(), 302);

    header.setSize (420, 52); // brand 300 leaves 96 px for the cluster
    EXPECT_EQ (header.getSettingsButton().getBounds(), Rect (378, 8, 30, 34));
    EXPECT_EQ (header.getCopyButton().getBounds(), Rect (338, 8, 28, 34));
    EXPECT_EQ (header.getChipB().getBounds(), Rect (312, 11, 22, 28));
    EXPECT_EQ (header.getChipA().getWidth(), 0);
    EXPECT_EQ (header.getUndoButton().getWidth(), 0);
    EXPECT_EQ (header.getPreviousButton().getX(), 45);
}

// The chips show the compare object's active slot. A click on the chip that is already active
// leaves it on, and a selection made outside the bar reaches the chips only after the change
// message is pumped. onAmount.target is the end value of the chip's on animation.
TEST_F (HeaderTest, ChipsShowTheActiveSlotWithoutCallingBack)
{
    EXPECT_TRUE (header.getChipA().on);
    EXPECT_FALSE (header.getChipB().on);

    test::click (header.getChipB());
    EXPECT_EQ (processor.abCompare.getActive(), 1);
    EXPECT_FALSE (header.getChipA().on);
    EXPECT_TRUE (header.getChipB().on);

    test::click (header.getChipB()); // the active chip stays on
    EXPECT_EQ (processor.abCompare.getActive(), 1);
    EXPECT_TRUE (header.getChipB().on);

    processor.abCompare.select (0); // from elsewhere: the change message refreshes the chips
    test::pumpPendingMessages();
    EXPECT_TRUE (header.getChipA().on);
    EXPECT_EQ (header.getChipA().onAmount.target, 1.0f);
    EXPECT_EQ (header.getChipB().onAmount.target, 0.0f);
}

// The history is cleared and the queue pumped first, so both buttons start from an empty history.
// Undo brings gain back to 0.5, the normalised value it had before changeGain.
TEST_F (HeaderTest, UndoAndRedoAreActiveOnlyWithSomethingToDo)
{
    auto& undo = header.getUndoButton();
    auto& redo = header.getRedoButton();
    processor.undoManager.clearUndoHistory();
    test::pumpPendingMessages();
    EXPECT_FALSE (undo.active);
    EXPECT_FALSE (redo.active);

    test::click (undo); // greyed: nothing happens
    EXPECT_FALSE (processor.undoManager.canRedo());

    changeGain (0.75f);
    EXPECT_TRUE (undo.active);

    test::click (undo);
    test::pumpPendingMessages();
    EXPECT_NEAR (processor.parameters.getParameter ("gain")->getValue(), 0.5f, 1e-6f);
    EXPECT_TRUE (redo.active);

    test::click (redo);
    test::pumpPendingMessages();
    EXPECT_NEAR (processor.parameters.getParameter ("gain")->getValue(), 0.75f, 1e-6f);
}

// Each pump of 320 ms runs past the quarter second in the test's name. Because setting gain back
// to 0.5 clears the mark, the mark follows whether the state differs from the loaded preset, not
// whether anything was changed at all.
TEST_F (HeaderTest, EditedMarkFollowsWithinAQuarterSecond)
{
    auto& field = header.getPresetField();
    EXPECT_EQ (field.name, "Default");
    EXPECT_FALSE (field.edited);

    changeGain (0.9f);
    test::pumpMessagesFor (320);
    EXPECT_TRUE (field.edited);

    changeGain (0.5f);
    test::pumpMessagesFor (320);
    EXPECT_FALSE (field.edited);
}

TEST_F (HeaderTest, PreviousAndNextStepThroughThePresets)
{
    test::click (header.getNextButton());
    test::pumpPendingMessages();
    EXPECT_EQ (header.getPresetField().name, processor.presetManager.getCurrentName());
    EXPECT_NE (header.getPresetField().name, "Default");
}

struct ElisionCase
{
    const char* name;
    int available;
    const char* shown;
};

// Widths are measured with the same font that is passed to elide. A ceiling of the full width
// keeps the whole name, and the width of "Warm Sweep..." plus half a pixel gives exactly that
// prefix. Below one letter nothing is cut further, and an empty name stays empty even with a
// negative width.
TEST_F (HeaderTest, PresetNamesAreElidedToTheLongestPrefixThatFits)
{
    const auto font = interFont (14.0f, 1);
    const auto width = [&font] (const juce::String& s) { return juce::GlyphArrangement::getStringWidth (font, s); };

    const auto full = juce::String ("Warm Sweep Deluxe");
    EXPECT_EQ (HeaderBar::PresetField::elide (full, font, std::ceil (width (full))), full);

    const auto cut = HeaderBar::PresetField::elide (full, font, width ("Warm Sweep...") + 0.5f);
    EXPECT_EQ (cut, "Warm Sweep...");

    // The blank before the cut goes: "Warm " + "..." becomes "Warm...".
    EXPECT_EQ (HeaderBar::PresetField::elide (full, font, width ("Warm ...") + 0.1f), "Warm...");

    // A one-letter prefix is as short as it gets, even when it still does not fit.
    EXPECT_EQ (HeaderBar::PresetField::elide (full, font, 1.0f), "W...");
    EXPECT_EQ (HeaderBar::PresetField::elide ({}, font, -10.0f), "");
}

// The browser is added to the bar's parent rather than to the bar, so it can reach below the bar's
// 52 px. A click while it is open deletes it at once. A close that the panel asks for itself goes
// through the queue.
TEST_F (HeaderTest, ThePresetFieldTogglesTheBrowserUnderTheGroup)
{
    test::mouseDown (header.getPresetField(), { 5.0f, 5.0f });
    auto* browser = header.getBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getParentComponent(), &content);
    // 400 wide, centred under the group (245 + 165 - 200), overlapping the bar's lower 4 px.
    EXPECT_EQ (browser->getBounds(), Rect (210, 48, 400, 430));

    test::mouseDown (header.getPresetField(), { 5.0f, 5.0f });
    EXPECT_EQ (header.getBrowser(), nullptr);

    test::mouseDown (header.getPresetField(), { 5.0f, 5.0f });
    ASSERT_NE (header.getBrowser(), nullptr);
    header.getBrowser()->onClose(); // closes one message later, never inside its own callback
    EXPECT_NE (header.getBrowser(), nullptr);
    test::pumpPendingMessages();
    EXPECT_EQ (header.getBrowser(), nullptr);

    // A late close request of a panel that was already replaced leaves the new one open.
    test::mouseDown (header.getPresetField(), { 5.0f, 5.0f });
    // The first panel's close request is queued here. The next two clicks close that panel and
    // open a new one, and the pump then delivers the stale request, which must leave the new panel
    // alone.
    header.getBrowser()->onClose();
    test::mouseDown (header.getPresetField(), { 5.0f, 5.0f });
    test::mouseDown (header.getPresetField(), { 5.0f, 5.0f });
    test::pumpPendingMessages();
    EXPECT_NE (header.getBrowser(), nullptr);
}

// Each undo pixel with alpha above 128 is compared with the pixel at the mirrored column of the
// redo image. The lower threshold of 64 there allows for anti-aliased edges that shift when the
// icon is flipped.
TEST_F (HeaderTest, RedoIconIsTheUndoIconMirrored)
{
    const auto undoImage = test::paintToImage (header.getUndoButton());
    const auto redoImage = test::paintToImage (header.getRedoButton());
    ASSERT_EQ (undoImage.getWidth(), redoImage.getWidth());
    const auto w = undoImage.getWidth();
    int matching = 0, inked = 0;

    for (int y = 0; y < undoImage.getHeight(); ++y)
        for (int x = 0; x < w; ++x)
            if (undoImage.getPixelAt (x, y).getAlpha() > 128)
            {
                ++inked;
                matching += redoImage.getPixelAt (w - 1 - x, y).getAlpha() > 64 ? 1 : 0;
            }

    // At least 21 inked pixels are required, so a blank image cannot pass. At least 80% of them
    // must be matched in the mirror.
    ASSERT_GT (inked, 20);
    EXPECT_GT (matching, inked * 8 / 10);
}

/** The rightmost column in [fromX, toX) with ink in rows [fromY, toY) of an image, or -1. */
int rightmostInk (const juce::Image& image, int fromX, int toX, int fromY, int toY)
{
    // Columns are scanned from right to left, so the first hit is the rightmost one. The ranges
    // are clamped to the image, so callers may pass bounds past its edges, and an empty range
    // returns -1.
    for (int x = juce::jmin (toX, image.getWidth()) - 1; x >= juce::jmax (fromX, 0); --x)
        for (int y = juce::jmax (fromY, 0); y < juce::jmin (toY, image.getHeight()); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.12f) // above the outline's faint line
                return x;

    return -1;
}

// This is a plain test without the fixture, so it sets up the GUI library itself.
TEST (InstrumentTitle, ShrinksFromTwentySixAndNeverBelowSeventeen)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::String title ("filter");
    // The ceiling of the title's width at a given size, at weight 800, is the narrowest space
    // where that size fits. One pixel less must drop the size by one point, and the size never
    // drops below 17, not even at width 0.
    const auto widthAt = [&title] (float size)
    {
        return (int) std::ceil (juce::GlyphArrangement::getStringWidth (titleFont (size, 800.0f), title));
    };

    EXPECT_EQ (HeaderBar::instrumentTitleSize (1000, title), 26.0f);
    EXPECT_EQ (HeaderBar::instrumentTitleSize (widthAt (26.0f), title), 26.0f);
    EXPECT_EQ (HeaderBar::instrumentTitleSize (widthAt (26.0f) - 1, title), 25.0f);
    EXPECT_EQ (HeaderBar::instrumentTitleSize (widthAt (20.0f), title), 20.0f);
    EXPECT_EQ (HeaderBar::instrumentTitleSize (widthAt (17.0f) - 1, title), 17.0f); // does not fit even at 17
    EXPECT_EQ (HeaderBar::instrumentTitleSize (0, title), 17.0f);
}

// Only the bar's own paint method is called, so its children draw nothing and any ink found comes
// from the brand block or the group's outline. This is checked at several display scales, and
// device maps logical x to pixels at each one.
TEST_F (HeaderTest, MirelBrandBlockStaysClearOfThePresetGroup)
{
    const auto brand = header.getBrandArea();
    const auto group = header.presetGroupBounds();
    constexpr int clearance = 4;

    for (const auto scale : { 0.6f, 1.0f, 1.25f, 1.5f, 2.0f })
    {
        // The bar's own drawing, without its children, shows where the brand block's ink ends.
        const auto device = [scale] (int x)
        {
            return static_cast<float> (x) * scale;
        };
        juce::Image brandOnly (juce::Image::ARGB, juce::roundToInt (device (820)), juce::roundToInt (device (52)),
                               true);
        {
            juce::Graphics g (brandOnly);
            g.addTransform (juce::AffineTransform::scale (scale));
            header.paint (g);
        }

        // The rows inside the group's outline, and the columns from the clearance to the group's inner area.
        const auto top = (int) std::ceil (device (group.getY() + 2)), bottom = (int) device (group.getBottom() - 2);
        const auto clearFrom = (int) std::ceil (device (group.getX() - clearance));
        // One pixel left of the outline's floor allows for its anti-aliased edge.
        const auto outlineFrom = (int) std::floor (device (group.getX())) - 1;
        const auto innerFrom = (int) std::ceil (device (group.getX() + 2));

        const auto inkEnd = rightmostInk (brandOnly, 0, clearFrom, top, bottom);
        // The ink must reach 150 px past the brand's left edge, so an empty brand block cannot
        // pass the clearance checks.
        EXPECT_GT (inkEnd, device (brand.getX() + 150)) << scale << ": logo, word and both text lines are drawn";
        EXPECT_EQ (rightmostInk (brandOnly, clearFrom, outlineFrom, top, bottom), -1) << scale;
        EXPECT_EQ (rightmostInk (brandOnly, innerFrom, (int) device (group.getX() + 120), top, bottom), -1) << scale;
        // Records the brand block's right edge for each scale in the test's results, keyed by the
        // scale in percent.
        RecordProperty ("brandInkRightEdge" + std::to_string (juce::roundToInt (scale * 100)), inkEnd);
    }

    for (const auto scale : { 1.0f, 2.0f })
        EXPECT_TRUE (test::keepPicture (test::paintToImage (header, scale),
                                        "mirel-header-" + juce::String (juce::roundToInt (scale * 100)) + ".png"));
}
} // namespace
