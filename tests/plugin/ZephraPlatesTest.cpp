/*
 * Drives the editor's plate panel and its LFO window against a real in-process engine, with no
 * host or display. PlatesFixture lays the plates out with the editor's layout and clears the undo
 * history. Its tests then move parameters the way a host or user would and call timerCallback or
 * updateFrame by hand, since no message loop runs here. The LFO window tests advance their own 60
 * Hz clock and fake the engine's live values (block count, phase, rate) to follow the dot's phase
 * frame by frame.
 */
#include "plugin/ui/ZephraPlates.h"

#include "ZephraHarness.h"
#include "plugin/ui/EditorLayout.h"
#include "support/GuiHarness.h"
#include "ui/ControlsFixture.h"

#include <gtest/gtest.h>

namespace zephra
{
namespace
{
using corvel::test::GestureRecorder;

struct PlatesFixture : ::testing::Test
{
    PlatesFixture()
    {
        // The 820-wide area from y 52 is the editor's content below its header; the plates then
        // get the screen's bounds and the two plate rectangles the layout computes.
        const auto layout = EditorLayout::forArea ({ 0, 52, 820, 536 });
        plates.setBounds (layout.screen);
        plates.plateBounds = layout.plates;
        plates.resized();
        // Clears the undo history so an undo in a test reaches only changes that test made.
        engine.processor->undoManager.clearUndoHistory();
    }

    // Dereferences the lookup directly, so the id must name an existing parameter.
    juce::RangedAudioParameter& parameter (const char* id) { return *engine.processor->parameters.getParameter (id); }

    /** Moves pending values into the state tree, where the undo manager records them. */
    void flush() { engine.processor->parameters.copyState(); }

    // Declared before plates: members initialise in declaration order, and plates takes a
    // reference to this engine's processor.
    test::Engine engine;
    ZephraPlates plates { *engine.processor };
};
} // namespace

TEST_F (PlatesFixture, ControlsSitWhereTheLayoutPutsThem)
{
    // Rebuilds the layout from the two stored plate rectangles, so every control is compared
    // against an independent computation.
    const auto layout = PlateLayout::forPlates (plates.plateBounds[0], plates.plateBounds[1]);
    EXPECT_EQ (plates.getTypeDropdown().getBounds(), layout.typeDropdown);
    EXPECT_EQ (plates.getShapeDropdown().getBounds(), layout.shapeDropdown);
    EXPECT_EQ (plates.getSyncSwitch().getBounds(), layout.syncSwitch);
    EXPECT_EQ (plates.getLfoWindow().getBounds(), juce::Rectangle<int> (172, 406, 122, 78));
    // The well reaches 4 px past the window on each side: 122 + 8 = 130 wide and 78 + 8 = 86 high.
    EXPECT_EQ (plates.getLfoWindow().well, juce::Rectangle<float> (-4.0f, -4.0f, 130.0f, 86.0f));

    const char* names[] { "Cutoff", "Reso", "Drive", "Env Amt", "Attack", "Release", "Rate", "Depth", "Spread", "Mix" };
    const char* ids[] { "cutoff", "resonance", "drive", "envAmount", "envAttack", "envRelease", "lfoRate", "lfoDepth",
                        "stereoPhase", "mix" };
    const auto knobs = plates.knobs();

    // Indexes names and ids by position, so the knob order must be the six filter knobs and then
    // the LFO knobs (index i - 6).
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        ASSERT_NE (knobs[i], nullptr) << names[i];
        EXPECT_EQ (knobs[i]->getKnobName(), names[i]);
        EXPECT_EQ (knobs[i]->getParameter().paramID, ids[i]);
        EXPECT_EQ (knobs[i]->getBounds(), i < 6 ? layout.filterKnobs[i] : layout.lfoKnobs[i - 6]) << names[i];
        // Only the name's first word is required, so "Env Amt" passes with help text starting
        // "Env".
        EXPECT_TRUE (knobs[i]->getProperties()["corvelHelp"].toString().startsWith (juce::String (names[i]).upToFirstOccurrenceOf (" ", false, false)))
            << names[i];
    }
}

TEST_F (PlatesFixture, HitsCountOnlyInsideThePlates)
{
    struct HitCase
    {
        juce::Point<int> point;
        bool hit;
    };
    // Pairs probe each edge by one pixel: x 22 hits but 21 does not, y 517 hits but 518 does not;
    // (300, 360) and (300, 100) lie in the component but outside both plates.
    const HitCase cases[] { { { 22, 204 }, true },   { { 703, 353 }, true },  { { 704, 300 }, false },
                            { { 300, 360 }, false }, { { 300, 100 }, false }, { { 21, 400 }, false },
                            { { 300, 517 }, true },  { { 300, 518 }, false } };

    for (const auto& c : cases)
        EXPECT_EQ (plates.hitTest (c.point.x, c.point.y), c.hit) << c.point.toString();

    test::Engine other;
    ZephraPlates unlaidOut (*other.processor);
    // Bounds alone, without plateBounds or resized, give no hit area.
    unlaidOut.setBounds (0, 52, 716, 536);
    EXPECT_FALSE (unlaidOut.hitTest (100, 200)) << "no plates before the layout";
}

TEST_F (PlatesFixture, TheTypeIconFollowsTheType)
{
    engine.set ("type", 0.0f);
    const auto lp24 = plates.typeIcon().getBounds();
    // Type is a choice index here, not a normalised value.
    engine.set ("type", 6.0f);
    EXPECT_NE (plates.typeIcon().getBounds(), lp24) << "comb";
    engine.set ("type", 0.0f);
    EXPECT_EQ (plates.typeIcon().getBounds(), lp24);
}

TEST_F (PlatesFixture, SyncByAutomationRebuildsTheRateKnobInPlace)
{
    auto* freeKnob = plates.getRateKnob();
    ASSERT_NE (freeKnob, nullptr);
    EXPECT_EQ (freeKnob->getParameter().paramID, "lfoRate");
    const auto bounds = freeKnob->getBounds();

    // No gesture is opened, so only the timer's polling can notice the change.
    parameter ("lfoSync").setValueNotifyingHost (1.0f);   // the host's automation, no gesture
    plates.timerCallback();

    auto* syncedKnob = plates.getRateKnob();
    EXPECT_EQ (syncedKnob->getParameter().paramID, "lfoNote");
    EXPECT_EQ (syncedKnob->getKnobName(), "Rate");
    // The replacement takes the old knob's place: same bounds, same parent, same visible name;
    // only the parameter and its help text differ.
    EXPECT_EQ (syncedKnob->getBounds(), bounds);
    EXPECT_EQ (syncedKnob->getParentComponent(), &plates);
    EXPECT_EQ (syncedKnob->getProperties()["corvelHelp"].toString(), "Rate: LFO speed (note values when Sync is on)");

    plates.timerCallback();
    EXPECT_EQ (plates.getRateKnob(), syncedKnob) << "no change, no rebuild";

    parameter ("lfoSync").setValueNotifyingHost (0.0f);
    plates.timerCallback();
    EXPECT_EQ (plates.getRateKnob()->getParameter().paramID, "lfoRate");
}

TEST_F (PlatesFixture, UndoOfTheSyncSwitchSwapsTheKnobBack)
{
    // A press and release on the switch toggles sync inside a gesture; flush then pushes the value
    // into the tree so the undo manager has a transaction to revert.
    corvel::test::mouseDown (plates.getSyncSwitch(), { 40.0f, 14.0f });
    corvel::test::mouseUp (plates.getSyncSwitch(), { 40.0f, 14.0f });
    flush();
    ASSERT_GE (parameter ("lfoSync").getValue(), 0.5f);
    plates.timerCallback();
    EXPECT_EQ (plates.getRateKnob()->getParameter().paramID, "lfoNote");

    // Undo changes only the parameter; the knob swaps back on the next timer tick, as it does
    // under automation.
    ASSERT_TRUE (engine.processor->undoManager.undo());
    EXPECT_LT (parameter ("lfoSync").getValue(), 0.5f);
    plates.timerCallback();
    EXPECT_EQ (plates.getRateKnob()->getParameter().paramID, "lfoRate");
}

TEST_F (PlatesFixture, ASyncFlipMidDragLeavesTheHostBalancedGestures)
{
    GestureRecorder rate (parameter ("lfoRate"));
    auto& knob = *plates.getRateKnob();
    const auto centre = knob.getLocalBounds().toFloat().getCentre();

    corvel::test::mouseDown (knob, centre);
    // Dragging 30 px upward from the centre begins a gesture on lfoRate.
    knob.mouseDrag (corvel::test::dragEventAt (knob, centre, centre + juce::Point<float> (0.0f, -30.0f)));
    ASSERT_EQ (rate.begins(), 1);

    parameter ("lfoSync").setValueNotifyingHost (1.0f);
    plates.timerCallback();

    // Replacing the knob mid-drag must end its open gesture, or the host would see a begin with no
    // matching end.
    EXPECT_EQ (rate.ends(), 1);
    EXPECT_TRUE (rate.everyChangeInsideGesture());
}

TEST_F (PlatesFixture, PaintsNothingBeforeLayoutAndBothPlatesAfter)
{
    test::Engine other;
    ZephraPlates unlaidOut (*other.processor);
    unlaidOut.setBounds (0, 0, 716, 536);
    EXPECT_EQ (corvel::test::countOpaquePixels (corvel::test::paintToImage (unlaidOut)), 0);

    const auto image = corvel::test::paintToImage (plates);
    EXPECT_TRUE (corvel::test::pixelAt (image, { 300.0f, 280.0f }).isOpaque()) << "filter plate";
    EXPECT_TRUE (corvel::test::pixelAt (image, { 600.0f, 450.0f }).isOpaque()) << "LFO plate";
    // Above the plates the component must stay nearly transparent so the screen beneath it shows.
    EXPECT_LT (corvel::test::pixelAt (image, { 300.0f, 60.0f }).getAlpha(), 10) << "the screen shows through above";
}

//==============================================================================
namespace
{
struct LfoWindowFixture : ::testing::Test
{
    LfoWindowFixture()
    {
        window.setBounds (0, 0, 122, 78);
        window.well = { -4.0f, -4.0f, 130.0f, 86.0f };
    }

    void frameAndPaint()
    {
        // Each call advances one 60 Hz frame, so successive frames see a different time.
        clock += 1.0 / 60.0;
        window.updateFrame (clock);
        corvel::test::paintToImage (window);
    }

    test::Engine engine;
    LfoWindow window { *engine.processor };
    double clock = 1.0;
};
} // namespace

TEST_F (LfoWindowFixture, RendersItsImageOnlyWhenTheKeyChanges)
{
    engine.set ("lfoDepth", 50.0f);
    frameAndPaint();
    frameAndPaint();
    EXPECT_EQ (window.getImageRenders(), 1);

    // Depth magnitude and stereo phase are not part of the image key; a change of depth sign, zero
    // depth, shape or finish is.
    engine.set ("lfoDepth", 20.0f);     // same sign: repaint without rendering
    engine.set ("stereoPhase", 60.0f);
    frameAndPaint();
    EXPECT_EQ (window.getImageRenders(), 1);

    engine.set ("lfoDepth", -20.0f);    // upside down
    frameAndPaint();
    EXPECT_EQ (window.getImageRenders(), 2);

    engine.set ("lfoDepth", 0.0f);      // dimmed
    frameAndPaint();
    EXPECT_EQ (window.getImageRenders(), 3);

    engine.set ("lfoShape", 4.0f);
    frameAndPaint();
    EXPECT_EQ (window.getImageRenders(), 4);

    window.getFinish = [] { return corvel::mirel::Finish::black; };
    frameAndPaint();
    EXPECT_EQ (window.getImageRenders(), 5);
    EXPECT_TRUE (window.getImageKey().endsWith ("/0/4/0")) << window.getImageKey();
}

TEST_F (LfoWindowFixture, TheDotFollowsTheLivePhase)
{
    // The engine runs: its block count moves between frames.
    const auto engineFrame = [this] (float phase)
    {
        // Bumping the processed block count is how the window sees the engine running; without it
        // the live phase would not be read.
        engine.processor->processedBlocks.fetch_add (1);
        engine.processor->liveLfoPhase.store (phase);
        clock += 1.0 / 60.0;
        window.updateFrame (clock);
    };

    // A zero rate stops the dot from advancing by itself, so only the stored phases move it.
    engine.processor->liveLfoRateHz.store (0.0f);
    engineFrame (0.0f);
    engineFrame (0.6f);
    // The window's phase spans two drawn cycles [0, 2): a stored 0.6 shows as 1.6, one cycle on.
    EXPECT_NEAR (window.getPhase(), 1.6, 1.0e-6) << "a jump backwards into the other drawn cycle";

    // Sixty frames is one second of clock; the phase converges on 1.7 instead of jumping there.
    for (int i = 0; i < 60; ++i)
        engineFrame (0.7f);

    EXPECT_NEAR (window.getPhase(), 1.7, 1.0e-3) << "pulled in smoothly";
}

// Bypassed or without audio the engine's LFO stands and its live phase is frozen; a dot running on at the
// rate and pulled back toward that phase jerked back a quarter cycle at a time, for good.
TEST_F (LfoWindowFixture, TheDotRestsWhileTheEngineStands)
{
    // Prepared so process can run; the 800-sample noise blocks are split into 512 + 288 by the
    // default block size.
    engine.prepare();
    engine.set ("lfoRate", 5.0f);
    engine.set ("lfoDepth", 50.0f);

    for (auto bypassed : { true, false })
    {
        const auto run = [&] (double seconds, bool withAudio)
        {
            std::vector<double> phases;

            for (double end = clock + seconds; clock < end;)
            {
                if (withAudio)
                {
                    // The same seed each frame, so every block is identical noise.
                    auto block = test::noise (800, 2, 3);
                    engine.process (block);
                }

                clock += 1.0 / 60.0;
                window.updateFrame (clock);
                phases.push_back (window.getPhase());
            }

            return phases;
        };

        engine.set ("bypass", 0.0f);
        // Half a second of unbypassed audio makes the window live before each case.
        run (0.5, true);
        ASSERT_TRUE (window.isLive());

        engine.set ("bypass", bypassed ? 1.0f : 0.0f);
        const auto phases = run (1.0, bypassed);
        EXPECT_FALSE (window.isLive());

        for (size_t i = 1; i < phases.size(); ++i)
        {
            // Forward by less than a frame at 5 Hz (1/12 cycle) plus a little pull; the phase runs over two cycles.
            auto step = phases[i] - phases[i - 1];
            // Wraps the step into [0, 2), so a backward step such as -0.1 becomes 1.9 and fails
            // the bound; forward motion at 5 Hz is 5 / 60 ≈ 0.083 per frame.
            step -= 2.0 * std::floor (step / 2.0);
            EXPECT_LT (step, 0.15) << (bypassed ? "bypassed" : "no audio") << ", frame " << i;
        }

        // Exact equality: by the end of the second the dot has stopped moving altogether.
        EXPECT_EQ (phases.back(), phases[phases.size() - 2]) << "at rest";
    }
}
} // namespace zephra
