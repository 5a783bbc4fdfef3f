#include "plugin/ui/ZephraEditor.h"
#include "plugin/ui/ScreenModel.h"

#include "ZephraHarness.h"
#include "framework/ui/Theme.h"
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

/** The brightest of the pixels under a content rectangle, for a picture of the editor at `size`. */
float brightest (const juce::Image& image, juce::Rectangle<float> contentArea, float size)
{
    const auto pixels = (contentArea * size).getSmallestIntegerContainer().getIntersection (image.getBounds());
    auto result = 0.0f;

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            result = std::max (result, image.getPixelAt (x, y).getPerceivedBrightness());

    return result;
}

/** The purple finish's plate metal, even in its darkest facets: blue well above green. */
bool isPlateMetal (juce::Colour c)
{
    return c.getBlue() >= c.getGreen() + 8 && c.getBlue() >= 0x18;
}

/** The black ground around the plates, under their shadows. */
bool isBareGround (juce::Colour c)
{
    return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) < 0x10;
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
    // Content coordinates from the layout: the plates at (22, 256) and (22, 420), 682 x 150, on a black ground;
    // the output strip at (722, 70), 76 x 500; the LFO window at (172, 458), 122 x 78, inside its well's rim.
    struct EdgeProbe
    {
        const char* edge;
        juce::Point<float> inside, outside;
    };
    const EdgeProbe edges[] {
        { "filter plate, left", { 26.0f, 331.0f }, { 16.0f, 331.0f } },
        { "filter plate, right", { 694.0f, 331.0f }, { 710.0f, 331.0f } },
        { "filter plate, top", { 363.0f, 260.0f }, { 363.0f, 249.0f } },
        { "LFO plate, bottom", { 363.0f, 562.0f }, { 363.0f, 578.0f } },
        { "strip, left", { 726.0f, 320.0f }, { 719.0f, 320.0f } },
        { "strip, top", { 730.0f, 74.0f }, { 730.0f, 63.0f } },
        { "strip, bottom", { 730.0f, 556.0f }, { 730.0f, 579.0f } },
    };

    // The display's frequency grid: dashed lines at whole-pixel columns of its 682 px width, seen in the rows
    // between the hint and the labels.
    const zephra::ScreenModel model { {}, 682.0f, 180.0f };
    const auto gridColumn = [&model] (float hz, float shift)
    {
        const auto x = 22.0f + std::round (model.xForFrequency (hz)) + shift;
        return juce::Rectangle<float> (x, 62.0f + 125.0f, 1.0f, 30.0f);
    };

    for (const auto size : interfaceSizes)
    {
        SCOPED_TRACE (size);
        const auto image = paintAtSize (*editor, size);

        for (const auto& e : edges)
        {
            const auto in = corvel::test::pixelAt (image, e.inside, size), out = corvel::test::pixelAt (image, e.outside, size);
            EXPECT_TRUE (isPlateMetal (in)) << e.edge << ": " << in.toString();
            EXPECT_TRUE (isBareGround (out)) << e.edge << ": " << out.toString();
        }

        // At 60 % a dash covers less than a pixel and fades into the backdrop.
        if (size >= 1.0f)
        {
            for (const auto hz : { 100.0f, 1000.0f, 10000.0f })
                EXPECT_GT (brightest (image, gridColumn (hz, 0.0f), size), brightest (image, gridColumn (hz, 3.0f), size) + 0.03f)
                    << hz << " Hz";
        }

        // The LFO window's glass meets its well's rim without a dark seam: no pixel row at the window's top edge
        // and no column at its right edge is darker than both of its neighbours across the edge.
        const auto brightnessOf = [&image] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y).getPerceivedBrightness(); };
        const auto isSeam = [&] (juce::Point<int> p, juce::Point<int> across)
        { return brightnessOf (p) + 0.02f < std::min (brightnessOf (p - across), brightnessOf (p + across)); };
        const auto top = (int) std::floor (458.0f * size), right = (int) std::ceil (294.0f * size) - 1;

        for (const auto step : { 0, 1 })
        {
            EXPECT_FALSE (isSeam ({ (int) (233.0f * size), top + step }, { 0, 1 })) << "LFO window, top, row " << top + step;
            EXPECT_FALSE (isSeam ({ right - step, (int) (497.0f * size) }, { 1, 0 })) << "LFO window, right, column " << right - step;
        }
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
        juce::Component* const stills[] { &plates.getLfoWindow(), &editor->getOutputStrip(), &editor->getScreen(), &plates };

        for (auto* still : stills)
        {
            const auto area = editor->getLocalArea (still, still->getLocalBounds()).getIntersection (cached.getBounds());
            EXPECT_LE (largestDifference (cached, straight, area), 12) << still->getName() << " " << area.toString();
        }
    }
}
} // namespace zephra
