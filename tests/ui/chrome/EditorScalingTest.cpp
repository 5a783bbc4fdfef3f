#include "framework/ui/surfaces/Plates.h"

#include "tests/ui/EditorFixture.h"

using namespace corvel;

namespace
{
class EditorScaling : public test::EditorTest
{
protected:
    /** The content's top-left corner and scale in the editor. */
    static juce::Point<float> contentOrigin (CorvelEditor& e)
    {
        return juce::Point<float>().transformedBy (e.getContent().getTransform());
    }

    static float contentScale (CorvelEditor& e) { return e.getContent().getTransform().mat00; }
};

struct InitialSizeCase
{
    std::optional<float> stored;
    int width, height;
};

TEST_F (EditorScaling, InitialSizeFromTheStoredScale)
{
    const InitialSizeCase cases[] {
        { std::nullopt, 820, 620 }, { 5.0f, 2460, 1860 }, { 0.1f, 492, 372 },
        { 1.5f, 1230, 930 },        { 0.75f, 615, 465 },  { -2.0f, 492, 372 },
    };

    for (const auto& c : cases)
    {
        if (c.stored)
            processor.setUiScale (*c.stored);
        else
            processor.parameters.state.removeProperty (ids::uiScale, nullptr);

        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width) << c.stored.value_or (0.0f);
        EXPECT_EQ (e.getHeight(), c.height) << c.stored.value_or (0.0f);
        EXPECT_EQ (e.getContent().getWidth(), 820);
        EXPECT_NEAR (contentScale (e), (float) c.width / 820.0f, 1e-5f);
        editor.reset();
    }
}

TEST_F (EditorScaling, OpeningLeavesTheStoredScaleAsItWas)
{
    processor.setUiScale (1.49f); // not a whole pixel size: opening must not round it away
    open();
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.49f);

    editor.reset();
    open();
    EXPECT_EQ (editor->getWidth(), 1222);
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.49f);
}

TEST_F (EditorScaling, AReopenedEditorKeepsTheChosenSize)
{
    auto& e = open();
    e.interfaceSizeChosen (1.25f);
    EXPECT_EQ (e.getWidth(), 1025);
    EXPECT_EQ (e.getHeight(), 775);
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.25f);

    editor.reset();
    auto& reopened = open();
    EXPECT_EQ (reopened.getWidth(), 1025);
    EXPECT_EQ (reopened.getHeight(), 775);
}

TEST_F (EditorScaling, MenuSizesAndClamping)
{
    auto& e = open();
    const struct
    {
        float scale;
        int width, height;
    } cases[] { { 0.75f, 615, 465 }, { 2.0f, 1640, 1240 }, { 7.0f, 2460, 1860 }, { 0.0f, 492, 372 } };

    for (const auto& c : cases)
    {
        e.interfaceSizeChosen (c.scale);
        EXPECT_EQ (e.getWidth(), c.width) << c.scale;
        EXPECT_EQ (e.getHeight(), c.height) << c.scale;
    }
}

TEST_F (EditorScaling, HostWidthChangeScalesUniformlyAndCentres)
{
    auto& e = open();
    e.setSize (1000, 620);

    EXPECT_FLOAT_EQ (contentScale (e), 1.0f);
    EXPECT_EQ (contentOrigin (e), juce::Point<float> (90.0f, 0.0f));
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.0f);
    EXPECT_FALSE (e.isSettling()); // no surface images yet: nothing to settle
}

TEST_F (EditorScaling, OddSizesFloorTheCentringOffsets)
{
    auto& e = open();
    e.setSize (821, 700);
    const auto s = contentScale (e);
    EXPECT_FLOAT_EQ (s, 821.0f / 820.0f);
    EXPECT_EQ (contentOrigin (e), juce::Point<float> (0.0f, std::floor ((700.0f - s * 620.0f) / 2.0f)));
}

TEST_F (EditorScaling, ZeroOrNegativeSizesNeitherScaleNorStore)
{
    auto& e = open();
    e.interfaceSizeChosen (1.5f);
    const auto transform = e.getContent().getTransform();

    e.setSize (0, 0);
    e.setSize (0, 620);
    e.setSize (820, 0);
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.5f);
    EXPECT_EQ (e.getContent().getTransform().mat00, transform.mat00);
}

TEST_F (EditorScaling, LiveResizeSettlesBackToTheBaseRatio)
{
    auto& e = open();
    e.plateScale = 1.0f; // surfaces have drawn: resizes are live from now on

    e.setSize (1000, 620);
    EXPECT_TRUE (e.liveResize);
    EXPECT_TRUE (e.isSettling());

    e.settleSize(); // the width changed by 22 %, the height not at all: the width wins
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 756);
    EXPECT_TRUE (e.liveResize);
    EXPECT_TRUE (e.isSettling()); // the snap's own resize restarts the settle

    e.settleSize(); // nothing left to snap: the resize is over
    EXPECT_FALSE (e.liveResize);
    EXPECT_FALSE (e.isSettling());
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 756);
}

TEST_F (EditorScaling, SmallDriftIsLeftAloneAndADriftedSizeSnapsOnce)
{
    auto& e = open();
    e.plateScale = 1.0f;

    e.setSize (822, 620); // 0.24 % off the base ratio
    e.settleSize();
    EXPECT_EQ (e.getWidth(), 822);
    EXPECT_EQ (e.getHeight(), 620);
    EXPECT_FALSE (e.liveResize);

    e.setSize (820, 700);
    e.settleSize(); // the height changed more: snaps to 700 / 620
    EXPECT_EQ (e.getHeight(), 700);
    EXPECT_EQ (e.getWidth(), 926);

    e.setSize (820, 700); // the same drifted size again is not snapped a second time
    e.settleSize();
    EXPECT_EQ (e.getWidth(), 820);
    EXPECT_EQ (e.getHeight(), 700);
}

TEST_F (EditorScaling, AfterASnapTheEditorFitsAHostWindowThatDidNotFollow)
{
    juce::Component hostWindow;
    hostWindow.setSize (1000, 620);
    auto& e = open();
    hostWindow.addAndMakeVisible (e);
    e.plateScale = 1.0f;

    e.setBounds (0, 0, 1000, 620);
    e.settleSize(); // snaps to 1000 x 756; the host window stays 1000 x 620
    EXPECT_EQ (e.getHeight(), 756);

    e.settleSize(); // fits itself to the host window, and snaps no more for that size
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1000, 620));
    hostWindow.removeChildComponent (&e);
}

TEST_F (EditorScaling, HostSizeNudgeAnsweredOncePerParentSize)
{
    juce::Component hostWindow;
    hostWindow.setSize (823, 620);
    auto& e = open();
    hostWindow.addAndMakeVisible (e);

    int resizes = 0;
    struct Counter : juce::ComponentListener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { count += wasResized ? 1 : 0; }
    } counter { resizes };
    e.addComponentListener (&counter);

    e.hostSizeCheck(); // 3 px off: the size is announced again by a nudge and back
    EXPECT_EQ (resizes, 2);
    EXPECT_EQ (e.getWidth(), 820);
    EXPECT_EQ (e.getHeight(), 620);

    e.hostSizeCheck(); // the same parent size is answered only once
    EXPECT_EQ (resizes, 2);

    hostWindow.setSize (822, 620); // 2 px are tolerated
    EXPECT_TRUE (e.isHostCheckPending());
    e.hostSizeCheck();
    EXPECT_EQ (resizes, 2);

    e.removeComponentListener (&counter);
    hostWindow.removeChildComponent (&e);
}

/** Holds the editor as JUCE's VST3 wrapper does: the host's content scale is a transform on the editor
    (setScaleFactor), the wrapper measures the editor's size times that scale, and a size the host gives the
    wrapper reaches the editor divided by the scale. A size the editor sets itself is asked of the host, which
    here never answers: the wrapper keeps the size the host gave it.
*/
class ScaledWrapper final : public juce::Component
{
public:
    ScaledWrapper (juce::AudioProcessorEditor& e, float hostScale) : editor (e)
    {
        editor.setScaleFactor (hostScale);
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        const juce::ScopedValueSetter<bool> parentOnly (resizingParent, true);
        setBounds (sizeToContainEditor());
    }

    ~ScaledWrapper() override { removeChildComponent (&editor); }

    juce::Rectangle<int> sizeToContainEditor() const { return getLocalArea (&editor, editor.getLocalBounds()); }

    void resized() override
    {
        if (! resizingParent)
            editor.setBounds (editor.getLocalArea (this, getLocalBounds()).withZeroOrigin());
    }

private:
    juce::AudioProcessorEditor& editor;
    bool resizingParent = false;
};

/** Counts the editor's size changes: a host-size nudge is two of them. */
struct ResizeCounter final : juce::ComponentListener
{
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { count += wasResized ? 1 : 0; }
    int count = 0;
};

TEST_F (EditorScaling, AHostScaledWrapperIsMeasuredInTheEditorsOwnUnits)
{
    for (const auto hostScale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (hostScale);
        processor.parameters.state.removeProperty (ids::uiScale, nullptr);
        auto& e = open();
        auto wrapper = std::make_unique<ScaledWrapper> (e, hostScale);
        e.plateScale = 1.0f;
        ResizeCounter resizes;
        e.addComponentListener (&resizes);
        const auto hostSize = [hostScale] (int w, int h)
        {
            return juce::Point<int> (juce::roundToInt ((float) w * hostScale),
                                     juce::roundToInt ((float) h * hostScale));
        };

        // The host's window drifts to 1000 x 620 editor units and does not follow the snap back to the ratio.
        const auto drift = hostSize (1000, 620);
        wrapper->setSize (drift.x, drift.y);
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1000, 620));

        e.settleSize();
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1000, 756));
        e.settleSize(); // fits the host's window, measured in the editor's units
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1000, 620));
        EXPECT_FALSE (e.liveResize);
        EXPECT_TRUE (wrapper->getLocalBounds().expanded (1).contains (wrapper->sizeToContainEditor()))
            << wrapper->sizeToContainEditor().toString();
        EXPECT_NEAR (processor.getUiScale(), 1.0f, 1e-4f);
        resizes.count = 0;
        e.hostSizeCheck(); // the wrapper holds the editor exactly: nothing to answer
        EXPECT_EQ (resizes.count, 0);

        // This time the host follows the snap: nothing is fitted and nothing nudged.
        resizes.count = 0;
        e.setSize (1000, 756);
        const auto followed = hostSize (1000, 756);
        wrapper->setSize (followed.x, followed.y);
        e.settleSize();
        e.hostSizeCheck();
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1000, 756));
        EXPECT_EQ (resizes.count, 1);
        EXPECT_NEAR (processor.getUiScale(), 756.0f / 620.0f, 1e-4f);

        // An editor that stays 3 units off its host's window is answered once.
        e.setSize (1003, 756);
        e.settleSize();
        resizes.count = 0;
        e.hostSizeCheck();
        e.settleSize();
        e.hostSizeCheck();
        EXPECT_EQ (resizes.count, 2);
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1003, 756));

        e.removeComponentListener (&resizes);
        wrapper.reset(); // the editor leaves the wrapper before it goes
        editor.reset();
    }
}

TEST_F (EditorScaling, ConstrainerKeepsTheRatioOnlyForCornerDrags)
{
    auto& e = open();
    auto* constrainer = dynamic_cast<CorvelEditor::Constrainer*> (e.getConstrainer());
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 492);
    EXPECT_EQ (constrainer->getMinimumHeight(), 372);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2460);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1860);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 820.0 / 620.0);
    ASSERT_NE (e.resizableCorner, nullptr);

    const juce::Rectangle<int> previous (0, 0, 820, 620), limits;

    // Host or programmatic: only the limits.
    juce::Rectangle<int> hostBounds (0, 0, 1000, 620);
    constrainer->checkBounds (hostBounds, previous, limits, false, false, true, true);
    EXPECT_EQ (hostBounds.getWidth(), 1000);
    EXPECT_EQ (hostBounds.getHeight(), 620);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 820.0 / 620.0);

    juce::Rectangle<int> tooBig (0, 0, 5000, 300);
    constrainer->checkBounds (tooBig, previous, limits, false, false, true, true);
    EXPECT_EQ (tooBig.getWidth(), 2460);
    EXPECT_EQ (tooBig.getHeight(), 372);

    // A corner drag keeps the base ratio.
    constrainer->isUserDragging = [] { return true; };
    juce::Rectangle<int> dragged (0, 0, 1000, 620);
    constrainer->checkBounds (dragged, previous, limits, false, false, true, true);
    EXPECT_NEAR ((double) dragged.getWidth() / dragged.getHeight(), 820.0 / 620.0, 0.01);
}

TEST_F (EditorScaling, TheResizeCornerLeavesEveryPointOfTheFooterChipsToThem)
{
    auto& e = open();
    e.setVisible (true); // hit tests only find visible components

    for (const auto scale : { 0.6f, 1.0f, 1.5f, 2.0f })
    {
        e.interfaceSizeChosen (scale);
        ASSERT_NE (e.resizableCorner, nullptr);
        const auto corner = e.resizableCorner->getBounds();
        int cornerPoints = 0;

        for (int y = corner.getY(); y < corner.getBottom(); ++y)
            for (int x = corner.getX(); x < corner.getRight(); ++x)
            {
                const juce::Point<int> p (x, y);
                auto* hit = e.getComponentAt (p);
                juce::Component* chip = nullptr;

                // The point as mouse dispatch finds it: mapped as floats, then rounded in the chip.
                for (auto* c : { &e.getBypassChip(), &e.getDeltaChip(), &e.getMatchChip() })
                    if (c->getLocalBounds().contains (c->getLocalPoint (&e, p.toFloat()).roundToInt()))
                        chip = c;

                if (chip != nullptr)
                    EXPECT_EQ (hit, chip) << scale << " at " << p.toString();
                else
                    cornerPoints += hit == e.resizableCorner.get() ? 1 : 0;
            }

        EXPECT_GT (cornerPoints, 40) << scale << ": the corner keeps what lies outside the chips";

        // Nor do its dots draw over a chip.
        const auto dots = test::paintToImage (*e.resizableCorner);
        int dotPixels = 0;
        for (int y = 0; y < dots.getHeight(); ++y)
            for (int x = 0; x < dots.getWidth(); ++x)
                if (dots.getPixelAt (x, y).getAlpha() > 0)
                {
                    ++dotPixels;
                    const auto p = corner.getPosition().toFloat()
                                   + juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f);
                    for (auto* c : { &e.getBypassChip(), &e.getDeltaChip(), &e.getMatchChip() })
                        EXPECT_FALSE (c->getLocalBounds().toFloat().contains (c->getLocalPoint (&e, p)))
                            << scale << " at " << p.toString();
                }
        EXPECT_GT (dotPixels, 0) << scale;
    }

    // The click that used to land on the corner toggles Bypass.
    e.interfaceSizeChosen (1.0f);
    ASSERT_EQ (e.getComponentAt (809, 612), &e.getBypassChip());
    const auto before = e.getBypassChip().on;
    test::click (e.getBypassChip(), e.getBypassChip().getLocalPoint (&e, juce::Point<float> (809.0f, 612.0f)),
                 e.getBypassChip().getLocalPoint (&e, juce::Point<float> (809.0f, 612.0f)));
    EXPECT_NE (e.getBypassChip().on, before);
}

/** A component that draws one plate from its own cache, as the kit's plate owners do. */
class PlateOwner final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { drawPlate (cache, g, *this, { 20, 20, 150, 100 }, 1, 0); }

    mirel::PlateCache cache;
};

TEST_F (EditorScaling, PlatesInTheContentRenderAtTheScaleTheEditorHoldsDuringALiveResize)
{
    auto& e = open();
    PlateOwner owner;
    owner.setBounds (0, 0, 200, 150);
    e.getContent().addAndMakeVisible (owner);

    test::paintToImage (owner, 3.0f);
    EXPECT_FLOAT_EQ (e.plateScale, 3.0f); // the editor now knows surface images are in use

    e.liveResize = true;
    test::paintToImage (owner, 2.0f);
    EXPECT_FLOAT_EQ (owner.cache.scale, 3.0f);

    e.liveResize = false;
    test::paintToImage (owner, 2.0f);
    EXPECT_FLOAT_EQ (owner.cache.scale, 2.0f);
    e.getContent().removeChildComponent (&owner);
}
} // namespace
