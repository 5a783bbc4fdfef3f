#include "plugin/ui/ZephraEditor.h"

#include "EditorProbes.h"
#include "ZephraHarness.h"
#include "framework/ui/controls/Knob.h"
#include "framework/ui/surfaces/PlateImageCache.h"
#include "framework/ui/surfaces/ShadowCache.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/Theme.h"
#include "support/GuiHarness.h"

#include <gtest/gtest.h>

namespace zephra
{
namespace
{
struct EditorFixture : ::testing::Test
{
    EditorFixture()
    {
        editor.reset (dynamic_cast<ZephraEditor*> (engine.processor->createEditor()));
    }

    ~EditorFixture() override
    {
        editor.reset();
        corvel::test::pumpPendingMessages();
    }

    test::Engine engine;
    std::unique_ptr<ZephraEditor> editor;
};
} // namespace

TEST_F (EditorFixture, OpensInTheMirelSkinAtTheBaseSize)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (corvel::theme().skin, static_cast<int> (corvel::Skin::mirel));
    EXPECT_EQ (editor->getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 620);

    // A second editor of the same processor opens in the same skin.
    std::unique_ptr<juce::AudioProcessorEditor> second (engine.processor->createEditor());
    EXPECT_NE (dynamic_cast<ZephraEditor*> (second.get()), nullptr);
    EXPECT_EQ (corvel::theme().skin, static_cast<int> (corvel::Skin::mirel));
}

TEST_F (EditorFixture, BaseSizeLayout)
{
    EXPECT_EQ (editor->getOutputStrip().getBounds(), juce::Rectangle<int> (722, 70, 76, 500));
    EXPECT_EQ (editor->getScreen().getBounds(), juce::Rectangle<int> (0, 52, 716, 536));
    EXPECT_EQ (editor->getPlates().getBounds(), juce::Rectangle<int> (0, 52, 716, 536));
    EXPECT_EQ (editor->getPlates().plateBounds[0], juce::Rectangle<int> (22, 204, 682, 150));
    EXPECT_EQ (editor->getPlates().plateBounds[1], juce::Rectangle<int> (22, 368, 682, 150));
    EXPECT_EQ (editor->getScreen().getDisplayArea(), juce::Rectangle<int> (22, 10, 682, 180));
    EXPECT_EQ (editor->getScreen().getAnalyzer().getBounds(), juce::Rectangle<int> (22, 10, 682, 180));

    EXPECT_EQ (editor->getOutputKnob().getParameter().paramID, "output");
    EXPECT_EQ (editor->getOutputKnob().getProperties()["corvelHelp"].toString(), "Output: level after processing");
    EXPECT_EQ (editor->getOutputKnob().getParentComponent(), &editor->getOutputStrip());
}

TEST_F (EditorFixture, ClicksBetweenAndAboveThePlatesReachTheScreen)
{
    auto& content = *editor->getScreen().getParentComponent();
    auto& plates = editor->getPlates();

    struct RouteCase
    {
        juce::Point<int> point;   // in the content's coordinates
        juce::Component* expected;
    };
    const RouteCase cases[] {
        { { 300, 120 }, &editor->getScreen() },       // the display, above the filter plate
        { { 300, 52 + 361 }, &editor->getScreen() },  // the gap between the plates
        { { 10, 300 }, &editor->getScreen() },        // the margin left of the plates
        { { 150, 52 + 320 }, &plates },               // bare filter plate, between dropdown and first knob
    };

    for (const auto& c : cases)
    {
        auto* hit = content.getComponentAt (c.point);
        EXPECT_EQ (hit, c.expected) << c.point.toString() << " hit " << (hit != nullptr ? hit->getName() : "nothing");
    }

    auto* knob = plates.knobs()[0];
    const auto knobCentre = content.getLocalPoint (knob, knob->getLocalBounds().getCentre());
    EXPECT_EQ (content.getComponentAt (knobCentre), knob);
}

TEST_F (EditorFixture, FinishComesFromTheStateAndSurvivesReopening)
{
    auto& state = engine.processor->parameters.state;
    EXPECT_EQ (editor->getPlates().getFinish(), corvel::mirel::Finish::purple) << "no property: purple";

    state.setProperty (corvel::mirel::ids::finish, 0, nullptr);
    EXPECT_EQ (editor->getPlates().getFinish(), corvel::mirel::Finish::black);
    EXPECT_EQ (editor->getOutputStrip().getFinish(), 0);

    editor.reset();
    editor.reset (dynamic_cast<ZephraEditor*> (engine.processor->createEditor()));
    EXPECT_EQ (editor->getPlates().getFinish(), corvel::mirel::Finish::black);
}

TEST_F (EditorFixture, ClosingTheLastEditorEmptiesEveryStoreOfRenderedImages)
{
    auto& plates = corvel::mirel::PlateImageCache::getInstance();
    corvel::test::paintToImage (*editor, 2.0f);
    std::unique_ptr<juce::AudioProcessorEditor> second (engine.processor->createEditor());
    corvel::test::paintToImage (*second, 1.0f);
    ASSERT_GT (plates.storedPlates(), 0u);
    ASSERT_GT (corvel::mirel::ShadowCache::getInstance().size(), 0u);

    // Every store counts in the one budget, so a budget back at nothing means every store is empty.
    editor.reset();
    EXPECT_GT (corvel::mirel::RenderedImageBudget::heldBytes(), 0u) << "an editor is still open";

    second.reset();
    EXPECT_EQ (corvel::mirel::RenderedImageBudget::heldBytes(), 0u);
    EXPECT_EQ (plates.storedPlates(), 0u);
    EXPECT_EQ (corvel::mirel::ShadowCache::getInstance().size(), 0u);

    // The next editor renders (or copies the baked images) as the first one did.
    editor.reset (dynamic_cast<ZephraEditor*> (engine.processor->createEditor()));
    test::expectLayoutProbes (corvel::test::paintToImage (*editor), 1.0f);
}

namespace
{
/** The interface sizes the pixel tests cover: the smallest, the base, fractional ones and a whole one. */
constexpr float interfaceSizes[] { 0.6f, 1.0f, 1.1f, 1.25f, 1.3f, 2.0f };

/** Shows the editor at an interface size, its resize settled, and answers its picture at device scale 1. */
juce::Image paintAtSize (corvel::CorvelEditor& editor, float size)
{
    editor.interfaceSizeChosen (size);
    editor.settleSize();
    return corvel::test::paintToImage (editor);
}

int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    auto largest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }

    return largest;
}
} // namespace

TEST_F (EditorFixture, PaintsAtEveryScale)
{
    for (const auto size : interfaceSizes)
    {
        SCOPED_TRACE (size);
        test::expectLayoutProbes (paintAtSize (*editor, size), size);
    }
}

TEST_F (EditorFixture, PicturesLookAsPaintingStraightAtFractionalSizes)
{
    for (const auto size : { 1.1f, 1.25f, 1.3f })
    {
        SCOPED_TRACE (size);
        const auto cached = paintAtSize (*editor, size);
        editor->liveResize = true; // while a resize is live, every picture is painted straight into the window
        const auto straight = corvel::test::paintToImage (*editor);
        editor->liveResize = false;

        auto& plates = editor->getPlates();
        juce::Component* const stills[] { &plates.getLfoWindow(), &editor->getOutputStrip(), &editor->getScreen(),
                                          &plates };

        for (auto* still : stills)
        {
            const auto area =
                editor->getLocalArea (still, still->getLocalBounds()).getIntersection (cached.getBounds());
            EXPECT_LE (largestDifference (cached, straight, area), 12) << still->getName() << " " << area.toString();
        }
    }
}
namespace
{
/** Paints the editor at device scale 1 with only `area` (editor units) in the clip. */
void paintOnly (juce::Component& editor, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    editor.paintEntireComponent (g, true);
}

/** Waits for the workers: three plates take seconds in the sanitizer build, several times that on a machine busy with
    other tests, so the limit only stops a wait that would never end. */
bool becomesTrue (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 120000; waited += 10)
    {
        if (condition())
            return true;

        juce::Thread::sleep (10);
    }

    return condition();
}
} // namespace

TEST_F (EditorFixture, PaintingStartsTheMissingPlatesOnWorkersOnceForEachLook)
{
    auto& store = corvel::mirel::PlateImageCache::getInstance();

    if (! store.rendersOnWorkers())
        GTEST_SKIP() << "plates render on workers only when there is a core beside the painting one";

    store.clear();
    corvel::mirel::PictureCache::forgetSharedPictures();
    const auto rendered = [&store, before = store.getRenderCount()] { return store.getRenderCount() - before; };

    // Only a stretch of the display and of the gap between the screen and the strip (so that the content paints:
    // JUCE skips it where opaque parts cover all of the clip), clear of the plates, their shadows and the strip:
    // the two plates and the strip's are rendered by workers all the same, while the screen paints.
    const auto& strip = editor->getOutputStrip();
    const auto stripLeft = editor->getLocalArea (&strip, strip.getLocalBounds()).getX();
    const auto screenOnly = juce::Rectangle<int>::leftTopRightBottom (40, 70, stripLeft, 110);
    paintOnly (*editor, screenOnly);
    ASSERT_TRUE (becomesTrue ([&] { return store.storedPlates() == 3; })) << store.storedPlates();
    EXPECT_EQ (rendered(), 3);

    // The whole frame then takes them from the store.
    corvel::test::paintToImage (*editor);
    EXPECT_EQ (rendered(), 3);

    // A second editor copies the first one's pictures and never holds the plates. With the store emptied (as when
    // other plates pushed these out), neither editor asks for them again frame after frame.
    const std::unique_ptr<ZephraEditor> second (dynamic_cast<ZephraEditor*> (engine.processor->createEditor()));
    corvel::test::paintToImage (*second);
    store.clear();

    for (int frame = 0; frame < 3; ++frame)
    {
        paintOnly (*editor, screenOnly);
        paintOnly (*second, screenOnly);
    }

    juce::Thread::sleep (300); // a worker would have begun by now
    EXPECT_EQ (rendered(), 3);
    EXPECT_EQ (store.storedPlates(), 0u);

    // A new look (the other finish) starts its plates once more.
    engine.processor->parameters.state.setProperty (corvel::mirel::ids::finish, 0, nullptr);
    paintOnly (*editor, screenOnly);
    EXPECT_TRUE (becomesTrue ([&] { return store.storedPlates() == 3; })) << store.storedPlates();
    EXPECT_EQ (rendered(), 6);
}

TEST_F (EditorFixture, ColourMenuChangesTheFinishOutsideTheUndoHistory)
{
    auto& state = engine.processor->parameters.state;
    auto& undo = engine.processor->undoManager;
    undo.clearUndoHistory();

    const auto colourItem = [] (juce::PopupMenu& menu, const juce::String& name) -> juce::PopupMenu::Item*
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Colour" && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator choice (*it.getItem().subMenu); choice.next();)
                    if (choice.getItem().text == name)
                        return &choice.getItem();
        return nullptr;
    };

    struct FinishCase
    {
        const char* item;
        corvel::mirel::Finish finish;
        int stored;
    };
    const FinishCase cases[] { { "Black", corvel::mirel::Finish::black, 0 },
                               { "Purple", corvel::mirel::Finish::purple, 1 } };
    const juce::Point<float> bareFilterPlate { 150.0f, 52.0f + 320.0f };
    std::vector<juce::Colour> plateColours;

    for (const auto& c : cases)
    {
        auto menu = editor->getHeader().buildSettingsMenu();
        auto* item = colourItem (menu, c.item);
        ASSERT_NE (item, nullptr) << c.item;
        item->action();

        EXPECT_EQ ((int) state.getProperty (corvel::mirel::ids::finish), c.stored) << c.item;
        EXPECT_EQ (editor->getPlates().getFinish(), c.finish) << c.item;
        EXPECT_FALSE (undo.canUndo()) << c.item << ": a finish is no edit to undo";

        auto reopened = editor->getHeader().buildSettingsMenu();
        EXPECT_TRUE (colourItem (reopened, c.item)->isTicked) << c.item;

        plateColours.push_back (corvel::test::pixelAt (corvel::test::paintToImage (*editor), bareFilterPlate));

        // A knob's value box reads on either finish.
        auto& knob = *editor->getPlates().knobs()[0];
        ASSERT_TRUE (corvel::test::pressKey (knob, juce::KeyPress (juce::KeyPress::returnKey)));
        auto* box = knob.getTextBox();
        ASSERT_NE (box, nullptr);
        const auto highlight = editor->getLocalArea (box,
                                                     box->getTextBounds ({ 0, box->getTotalNumChars() }).getBounds());
        EXPECT_GE (corvel::test::selectedTextContrast (corvel::test::paintToImage (*editor, 2.0f),
                                                       (highlight.toFloat() * 2.0f).toNearestInt()),
                   4.5)
            << c.item;
        box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        corvel::test::pumpPendingMessages();
    }

    EXPECT_NE (plateColours[0], plateColours[1]) << "the plates are drawn in the chosen finish";
}

// A choice too wide for its dropdown is squeezed (no tracking, then a smaller font) before anything of it is cut.
TEST_F (EditorFixture, EveryChoiceOfBothDropdownsIsShownWhole)
{
    struct Dropdown
    {
        const char* parameter;
        corvel::mirel::GlassDropdown& dropdown;
    };
    auto& plates = editor->getPlates();
    const Dropdown dropdowns[] { { "type", plates.getTypeDropdown() }, { "lfoShape", plates.getShapeDropdown() } };

    for (const auto& d : dropdowns)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (
            engine.processor->parameters.getParameter (d.parameter));
        ASSERT_NE (choice, nullptr);

        for (int i = 0; i < choice->choices.size(); ++i)
        {
            engine.set (d.parameter, static_cast<float> (i));

            for (const auto scale : { 1.0f, 2.0f })
            {
                corvel::test::paintToImage (d.dropdown, scale);
                EXPECT_EQ (d.dropdown.getShownText(), choice->choices[i].toUpperCase())
                    << d.parameter << " at " << scale;
            }
        }
    }
}
} // namespace zephra
