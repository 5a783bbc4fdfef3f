#include "plugin/ui/ZephraScreen.h"

#include "ScreenPixels.h"
#include "ZephraHarness.h"
#include "support/GuiHarness.h"
#include "ui/EditorFixture.h"

#include <gtest/gtest.h>

namespace zephra
{
namespace
{
using corvel::test::GestureRecorder;

/** A screen at its base-size bounds on a processor that has processed nothing yet. */
struct ScreenFixture : ::testing::Test
{
    ScreenFixture()
    {
        screen.setBounds (0, 0, 716, 536);
        screen.setDisplayArea (displayArea);
    }

    /** Runs display frames 1/60 s apart for a while, each after a frame's worth of noise through the
        engine when audio runs (the engine must be prepared then). */
    void runFrames (double seconds, bool withAudio = false)
    {
        for (double end = clock + seconds; clock < end;)
        {
            if (withAudio)
            {
                auto block = test::noise (800, 2, 5);
                engine.process (block);
            }

            clock += 1.0 / 60.0;
            screen.updateFrame (clock);
        }
    }

    /** Puts the parameters where a test wants them, as a starting point outside any undo step. */
    void start (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (auto& [id, v] : values)
            engine.set (id, v);

        // The parameter state takes values from outside gestures on its timer; do it now, so undo
        // returns to these values.
        engine.processor->parameters.copyState();
        runFrames (0.1);
        engine.processor->undoManager.clearUndoHistory();
    }

    juce::Point<float> beadOnScreen() const
    {
        return screen.beadPosition() + displayArea.getPosition().toFloat();
    }

    test::Engine engine;
    ZephraScreen screen { *engine.processor };
    const juce::Rectangle<int> displayArea { 22, 10, 682, 180 };
    double clock = 1.0;
};
} // namespace

TEST_F (ScreenFixture, WithAudioTheCurveFollowsTheEngineAndWithoutItTheKnob)
{
    start ({ { "cutoff", 500.0f }, { "mix", 100.0f } });
    runFrames (1.0);
    EXPECT_FALSE (screen.isLive()) << "no block processed yet";
    EXPECT_NEAR (screen.getShownCutoff(), 500.0f, 0.5f);

    const ScreenModel model { screen.getSnapshot(), 682.0f, 180.0f };
    EXPECT_EQ (screen.getCurve(), model.sampleCurve (screen.getShownCutoff()));

    // The envelope opens the engine's cutoff above the knob's: the curve shows what the engine does.
    engine.prepare();
    engine.set ("envAmount", 100.0f);
    runFrames (0.5, true);
    const auto live = engine.processor->liveCutoffHz.load();
    ASSERT_TRUE (screen.isLive());
    ASSERT_GT (live, 1000.0f);
    EXPECT_NEAR (screen.getShownCutoff(), live, live * 0.05f);
}

namespace
{
struct StaleCase
{
    const char* what;
    bool bypassed;   // else the audio stops
};

constexpr StaleCase staleCases[] { { "bypassed", true }, { "no audio", false } };
} // namespace

// Without the engine running its live cutoff is that of audio long gone: the curve follows the knob,
// after about 100 ms without a processed block, with the screen's 25 ms glide.
TEST_F (ScreenFixture, WhileTheEngineStandsTheCurveFollowsTheKnob)
{
    for (const auto& c : staleCases)
    {
        engine.resetToDefaults();   // LP 24 at 20 kHz: a flat line that invites the user to start
        engine.prepare();
        runFrames (2.0, true);
        ASSERT_TRUE (screen.isLive()) << c.what;
        ASSERT_GT (screen.getHintOpacity(), 0.99f) << c.what;

        engine.set ("bypass", c.bypassed ? 1.0f : 0.0f);
        runFrames (0.15, c.bypassed);
        EXPECT_FALSE (screen.isLive()) << c.what;

        engine.set ("cutoff", 5000.0f);
        runFrames (0.15, c.bypassed);   // six time constants of the glide
        EXPECT_NEAR (screen.getShownCutoff(), 5000.0f, 50.0f) << c.what;

        const ScreenModel model { screen.getSnapshot(), 682.0f, 180.0f };
        EXPECT_EQ (screen.getCurve(), model.sampleCurve (screen.getShownCutoff())) << c.what;

        runFrames (2.0, c.bypassed);
        EXPECT_LT (screen.getHintOpacity(), 0.01f) << c.what << ": the curve is not flat any more";

        engine.set ("bypass", 0.0f);
    }
}

TEST_F (ScreenFixture, TheCurveIsSampledOnlyWhenWhatItShowsChanges)
{
    start ({ { "cutoff", 1000.0f }, { "mix", 100.0f } });
    runFrames (0.5);
    const auto samplings = screen.getCurveSamplings();
    runFrames (0.5);
    EXPECT_EQ (screen.getCurveSamplings(), samplings) << "nothing moved";

    engine.set ("resonance", 40.0f);
    runFrames (0.05);
    EXPECT_EQ (screen.getCurveSamplings(), samplings + 1) << "once for the new resonance";
    EXPECT_EQ (screen.getCurve(),
               (ScreenModel { screen.getSnapshot(), 682.0f, 180.0f }.sampleCurve (screen.getShownCutoff())));
}

TEST_F (ScreenFixture, SnapshotReadsTheParametersAndAFallbackRate)
{
    start ({ { "type", 4.0f }, { "cutoff", 1250.0f }, { "resonance", 30.0f }, { "lfoDepth", -20.0f },
             { "envAmount", 10.0f }, { "mix", 75.0f } });
    const auto s = screen.getSnapshot();
    EXPECT_EQ (s.type, 4);
    EXPECT_NEAR (s.cutoff, 1250.0f, 0.01f);
    EXPECT_NEAR (s.resonance, 30.0f, 1.0e-4f);
    EXPECT_NEAR (s.lfoDepth, -20.0f, 1.0e-4f);
    EXPECT_NEAR (s.envAmount, 10.0f, 1.0e-4f);
    EXPECT_NEAR (s.mix, 75.0f, 1.0e-4f);
    EXPECT_EQ (s.sampleRate, 48000.0) << "not prepared yet";
}

TEST_F (ScreenFixture, DraggingTheBeadIsOneGesturePerParameterAndOneUndoStep)
{
    start ({ { "cutoff", 1000.0f }, { "resonance", 0.0f } });
    GestureRecorder cutoff (*engine.processor->parameters.getParameter ("cutoff"));
    GestureRecorder resonance (*engine.processor->parameters.getParameter ("resonance"));

    const auto bead = beadOnScreen();
    corvel::test::mouseDown (screen, bead);
    EXPECT_TRUE (screen.isDragging());
    corvel::test::mouseDrag (screen, bead + juce::Point<float> (100.0f, -40.0f));
    corvel::test::mouseDrag (screen, bead + juce::Point<float> (227.33f, -80.0f));
    corvel::test::mouseExit (screen, bead);
    EXPECT_TRUE (screen.isBeadHovered()) << "leaving during a drag keeps the hover";
    corvel::test::mouseUp (screen, bead + juce::Point<float> (227.33f, -80.0f));

    EXPECT_NEAR (engine.get ("cutoff"), 10000.0f, 5.0f);
    EXPECT_NEAR (engine.get ("resonance"), 50.0f, 0.01f);
    EXPECT_EQ (cutoff.begins(), 1);
    EXPECT_EQ (resonance.begins(), 1);
    EXPECT_TRUE (cutoff.everyChangeInsideGesture());
    EXPECT_TRUE (resonance.everyChangeInsideGesture());

    auto& undo = engine.processor->undoManager;
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (engine.get ("cutoff"), 1000.0f, 0.5f);
    EXPECT_NEAR (engine.get ("resonance"), 0.0f, 1.0e-4f);
    EXPECT_FALSE (undo.canUndo()) << "both parameters in one step";
}

TEST_F (ScreenFixture, ShiftDragIsFine)
{
    start ({ { "cutoff", 1000.0f }, { "resonance", 0.0f } });
    const auto bead = beadOnScreen();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    corvel::test::mouseDown (screen, bead, shift);
    corvel::test::mouseDrag (screen, bead + juce::Point<float> (227.33f, -160.0f), shift);
    corvel::test::mouseUp (screen, bead + juce::Point<float> (227.33f, -160.0f), shift);
    EXPECT_NEAR (engine.get ("cutoff"), 1000.0f * std::pow (10.0f, 0.15f), 1.0f);
    EXPECT_NEAR (engine.get ("resonance"), 15.0f, 0.01f);
}

TEST_F (ScreenFixture, DoubleClickOnTheBeadRestoresDefaultsAsTwoUndoSteps)
{
    start ({ { "cutoff", 800.0f }, { "resonance", 40.0f } });
    GestureRecorder cutoff (*engine.processor->parameters.getParameter ("cutoff"));
    const auto bead = beadOnScreen();

    corvel::test::mouseDown (screen, bead);
    corvel::test::mouseUp (screen, bead);
    corvel::test::mouseDown (screen, bead);
    screen.mouseDoubleClick (corvel::test::mouseEventAt (screen, bead, {}, 2));
    corvel::test::mouseUp (screen, bead);

    EXPECT_NEAR (engine.get ("cutoff"), 20000.0f, 1.0f);
    EXPECT_NEAR (engine.get ("resonance"), 0.0f, 1.0e-4f);
    EXPECT_TRUE (cutoff.everyChangeInsideGesture()) << "no gesture inside another";

    auto& undo = engine.processor->undoManager;
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (engine.get ("resonance"), 40.0f, 1.0e-3f);
    EXPECT_NEAR (engine.get ("cutoff"), 20000.0f, 1.0f) << "the cutoff is its own step";
    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (engine.get ("cutoff"), 800.0f, 0.5f);
}

TEST_F (ScreenFixture, ClicksAwayFromTheBeadChangeNothing)
{
    start ({ { "cutoff", 800.0f }, { "resonance", 40.0f } });
    GestureRecorder cutoff (*engine.processor->parameters.getParameter ("cutoff"));
    const auto away = beadOnScreen() + juce::Point<float> (13.0f, 0.0f);

    corvel::test::mouseDown (screen, away);
    corvel::test::mouseDrag (screen, away + juce::Point<float> (50.0f, 0.0f));
    corvel::test::mouseUp (screen, away);
    screen.mouseDoubleClick (corvel::test::mouseEventAt (screen, away, {}, 2));

    EXPECT_TRUE (cutoff.events.empty());
    EXPECT_FALSE (engine.processor->undoManager.canUndo());
}

TEST_F (ScreenFixture, HoverChangesTheHelpLine)
{
    start ({ { "cutoff", 800.0f } });
    const auto help = [this] { return screen.getProperties()["corvelHelp"].toString(); };
    EXPECT_TRUE (help().startsWith ("Filter: drag the bead"));

    screen.mouseMove (corvel::test::mouseEventAt (screen, beadOnScreen()));
    EXPECT_TRUE (screen.isBeadHovered());
    EXPECT_TRUE (help().startsWith ("Cutoff sideways"));

    corvel::test::mouseExit (screen, {});
    EXPECT_FALSE (screen.isBeadHovered());
    EXPECT_TRUE (help().startsWith ("Filter: drag the bead"));
}

TEST_F (ScreenFixture, HintFadesInWhenNothingIsAudibleAndOutWhenSomethingIs)
{
    start ({ { "mix", 0.0f }, { "lfoDepth", 0.0f }, { "envAmount", 0.0f } });
    runFrames (2.0);
    EXPECT_GT (screen.getHintOpacity(), 0.99f);

    engine.set ("lfoDepth", 10.0f);
    runFrames (2.0);
    EXPECT_LT (screen.getHintOpacity(), 0.01f);
}

TEST (ZephraScreenLayout, DragNeedsALaidOutDisplay)
{
    test::Engine engine;
    ZephraScreen screen (*engine.processor);
    screen.setBounds (0, 0, 716, 536);
    GestureRecorder cutoff (*engine.processor->parameters.getParameter ("cutoff"));

    // Before layout the bead is computed against an empty display at the origin.
    const auto bead = screen.beadPosition();
    corvel::test::mouseDown (screen, bead);
    corvel::test::mouseDrag (screen, bead + juce::Point<float> (40.0f, -40.0f));
    corvel::test::mouseUp (screen, bead);

    EXPECT_FALSE (screen.isDragging());
    EXPECT_TRUE (cutoff.events.empty()) << "no gesture, and no NaN sent to the host";
    EXPECT_TRUE (std::isfinite (engine.get ("cutoff")));
}

TEST_F (ScreenFixture, BackdropIsRenderedOncePerKey)
{
    start ({});
    const auto first = corvel::test::paintToImage (screen, 1.0f);
    const auto key = screen.getBackgroundKey();
    EXPECT_EQ (key, "716x536@2.00/22 10 682 180") << "limited to at least two pixels per unit";

    corvel::test::paintToImage (screen, 1.0f);
    EXPECT_EQ (screen.getBackgroundKey(), key);

    corvel::test::paintToImage (screen, 3.0f);
    EXPECT_EQ (screen.getBackgroundKey(), "716x536@3.00/22 10 682 180");

    // The display is drawn, and so is the margin around it.
    EXPECT_TRUE (corvel::test::pixelAt (first, { 300.0f, 100.0f }).isOpaque());
    EXPECT_TRUE (corvel::test::pixelAt (first, { 5.0f, 400.0f }).isOpaque());
}

TEST_F (ScreenFixture, TheStillPictureOutlivesTheMovingCurveButNotANewRange)
{
    start ({ { "lfoDepth", 50.0f }, { "cutoff", 800.0f } });
    engine.prepare();
    runFrames (0.2, true);
    corvel::test::paintToImage (screen, 1.0f);
    const auto renders = screen.getStillPicture().getRenderCount();
    const auto before = screen.modulationRange();
    const auto curve = screen.getCurve();

    // The LFO moves the engine's cutoff: the curve moves over the same backdrop and range.
    runFrames (0.2, true);
    EXPECT_NE (screen.getCurve(), curve);
    corvel::test::paintToImage (screen, 1.0f);
    EXPECT_EQ (screen.getStillPicture().getRenderCount(), renders);

    // A deeper LFO widens the range drawn into the picture.
    engine.set ("lfoDepth", 90.0f);
    runFrames (0.05);
    EXPECT_NE (screen.modulationRange(), before);
    corvel::test::paintToImage (screen, 1.0f);
    EXPECT_EQ (screen.getStillPicture().getRenderCount(), renders + 1);
}

TEST_F (ScreenFixture, APaintRecordsOnlyTheColumnsItDrewOverTheFullHeight)
{
    start ({ { "cutoff", 1000.0f }, { "mix", 100.0f } });
    runFrames (1.0);
    const auto& curve = screen.getCurve();

    const auto paintClipped = [this] (juce::Rectangle<int> clip)
    {
        juce::Image image (juce::Image::ARGB, 716, 536, true);
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        screen.paintEntireComponent (g, true);
    };

    paintClipped ({ 100, 10, 50, 180 });   // columns x = 100 .. 150 of the screen
    const auto& painted = screen.getPaintedCurve();
    ASSERT_EQ (painted.size(), curve.size());

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto x = 22 + 2 * static_cast<int> (i);
        EXPECT_EQ (painted[i].first.y, (x >= 100 && x <= 150) ? curve[i].first.y : -1000.0f) << "column " << i;
    }

    paintClipped ({ 300, 50, 50, 40 });    // not the full height: nothing recorded
    EXPECT_EQ (painted[150].first.y, -1000.0f);

    corvel::test::paintToImage (screen, 1.0f);
    EXPECT_EQ (painted, curve);
    EXPECT_TRUE (curveRepaintArea (curve, painted, displayArea).isEmpty()) << "nothing left to repaint";
}
TEST_F (ScreenFixture, TheReadoutFlipsToTheBeadsLeftNearTheRightEdge)
{
    for (auto cutoff : { 1000.0f, 18000.0f })
    {
        start ({ { "cutoff", cutoff }, { "mix", 0.0f } });   // flat: the readout sits on empty glass
        screen.mouseMove (corvel::test::mouseEventAt (screen, beadOnScreen()));
        ASSERT_TRUE (screen.isBeadHovered());

        const auto image = corvel::test::paintToImage (screen);
        const auto bead = beadOnScreen().toInt();
        const juce::Rectangle<int> right { bead.x + 16, bead.y - 26, 130, 18 };
        const juce::Rectangle<int> left { bead.x - 146, bead.y - 26, 130, 18 };
        const auto flipped = cutoff > 10000.0f;

        EXPECT_GT (test::brightPixelsIn (image, flipped ? left : right), 20) << cutoff;
        EXPECT_EQ (test::brightPixelsIn (image, (flipped ? right : left).getIntersection (displayArea)), 0) << cutoff;
        corvel::test::mouseExit (screen, {});
    }
}

// The bead is the screen's handle: at either end of the axis it sits on the display's edge and must be
// drawn whole, over the border, with its ring as far out on the outer side as on the inner one.
TEST_F (ScreenFixture, TheBeadIsDrawnWholeAtBothEdges)
{
    for (auto cutoff : { 20.0f, 20000.0f })
    {
        start ({ { "cutoff", cutoff }, { "mix", 0.0f } });
        const auto image = corvel::test::paintToImage (screen);
        const auto bead = beadOnScreen().toInt();
        // The ring's upper half, clear of the flat curve through the bead.
        const juce::Rectangle<int> left { bead.x - 12, bead.y - 12, 10, 9 }, right { bead.x + 3, bead.y - 12, 10, 9 };
        const auto outside = test::brightPixelsIn (image, cutoff < 100.0f ? left : right);
        const auto inside = test::brightPixelsIn (image, cutoff < 100.0f ? right : left);

        EXPECT_GT (inside, 5) << cutoff;
        EXPECT_GE (outside, inside - 2) << cutoff << " Hz: the half past the edge is drawn too";
    }
}

TEST_F (ScreenFixture, TheRangeLabelIsNotCoveredByTheBead)
{
    // The envelope at 0 puts the range's middle on the cutoff; the ladder's peak lifts the bead to the top.
    start ({ { "type", 0.0f }, { "cutoff", 1000.0f }, { "resonance", 100.0f }, { "lfoDepth", 50.0f },
             { "envAmount", 0.0f }, { "mix", 100.0f } });
    const auto box = screen.rangeLabelBox();
    const ScreenModel model { screen.getSnapshot(), 682.0f, 180.0f };
    ASSERT_FALSE (box.isEmpty());
    EXPECT_FALSE (box.intersects (model.beadBounds()));

    // The text is drawn where the box says.
    const auto image = corvel::test::paintToImage (screen);
    EXPECT_GT (test::brightPixelsIn (image, (box + displayArea.getPosition().toFloat()).toNearestInt()), 5);
}

// The label beside the bead must not go under the readout that shows while the bead is hovered or dragged.
TEST_F (ScreenFixture, TheRangeLabelAndTheReadoutNeverOverlap)
{
    for (const auto type : { 0.0f, 2.0f }) // the ladder's and the state-variable filter's low-pass
        for (const auto cutoff : { 20.0f, 80.0f, 300.0f, 1000.0f, 3000.0f, 9000.0f, 20000.0f })
            for (auto resonance = 0.0f; resonance <= 100.0f; resonance += 5.0f)
            {
                start ({ { "type", type },
                         { "cutoff", cutoff },
                         { "resonance", resonance },
                         { "lfoDepth", 50.0f },
                         { "envAmount", 0.0f },
                         { "mix", 100.0f } });
                const auto label = screen.rangeLabelBox();
                const auto readout = screen.readoutTextBox();
                const ScreenModel model { screen.getSnapshot(), 682.0f, 180.0f };
                const auto where = juce::String ("type ") + juce::String (type) + ", " + juce::String (cutoff) + " Hz, "
                                   + juce::String (resonance) + " %";

                ASSERT_FALSE (label.isEmpty()) << where;
                ASSERT_GT (readout.getWidth(), 40.0f) << where;
                EXPECT_FALSE (label.intersects (readout))
                    << where << ": label " << label.toString() << ", readout " << readout.toString();
                EXPECT_FALSE (label.intersects (model.beadBounds())) << where;
                EXPECT_GE (label.getX(), 0.0f) << where;
                EXPECT_LE (label.getRight(), 682.0f) << where;
            }
}

namespace
{
struct Screenshot
{
    const char* fileName;
    int type;
    float cutoff;
};

constexpr Screenshot screenshots[] { { "screen-comb-200Hz-80.png", 6, 200.0f },
                                     { "screen-notch-1kHz-80.png", 5, 1000.0f } };
} // namespace

// Pictures of the curves that need more than one sample per column, for people to look at.
TEST_F (ScreenFixture, KeepsPicturesOfCombAndNotch)
{
    for (const auto& shot : screenshots)
    {
        start ({ { "type", (float) shot.type }, { "cutoff", shot.cutoff }, { "resonance", 80.0f }, { "mix", 100.0f } });
        runFrames (0.5);
        EXPECT_TRUE (corvel::test::keepPicture (corvel::test::paintToImage (screen), shot.fileName)) << shot.fileName;
    }
}
} // namespace zephra
