#include "framework/ui/controls/OutputStrip.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

using namespace corvel;
using namespace corvel::mirel;

namespace
{
constexpr float frame = 1.0f / 60.0f;
const juce::String minus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

class OutputStripTest : public test::GuiTest
{
protected:
    OutputStripTest()
    {
        Accent accent;
        applySkin (Skin::mirel, accent);
        strip.setBounds (0, 0, 76, 500);
    }

    ~OutputStripTest() override
    {
        Accent accent;
        applySkin (Skin::studio, accent);
    }

    /** One block whose channels peak at the given values. */
    static void feed (LevelMeterSource& meter, float leftPeak, float rightPeak)
    {
        juce::AudioBuffer<float> block (2, 32);
        block.clear();
        block.setSample (0, 7, leftPeak);
        block.setSample (1, 9, -rightPeak);
        meter.measureBlock (block);
    }

    void feed (float leftPeak, float rightPeak) { feed (source, leftPeak, rightPeak); }

    /** Frames of 1/60 s for a stretch of time. */
    void run (OutputStrip& s, double seconds)
    {
        for (auto t = 0.0; t < seconds - 1.0e-9; t += frame)
            s.advanceFrame (frame);
    }

    LevelMeterSource source;
    juce::Component knob;
    OutputStrip strip { source, { &knob }, "Peak" };
};

TEST_F (OutputStripTest, BaseSizeLayout)
{
    const auto r = strip.getReadoutArea();
    EXPECT_FLOAT_EQ (r.getX(), 11.6f);
    EXPECT_FLOAT_EQ (r.getY(), 32.8f);
    EXPECT_FLOAT_EQ (r.getWidth(), 52.8f);
    EXPECT_FLOAT_EQ (r.getHeight(), 20.8f);

    const auto m = strip.getMeterArea();
    EXPECT_FLOAT_EQ (m.getX(), 25.6f);
    EXPECT_FLOAT_EQ (m.getY(), 83.2f);
    EXPECT_FLOAT_EQ (m.getWidth(), 44.0f);
    EXPECT_NEAR (m.getHeight(), 280.0f, 1.0e-4f);

    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (8, 400, 60, 86));
    EXPECT_TRUE (knob.isVisible());
    EXPECT_EQ (knob.getParentComponent(), &strip);
    EXPECT_EQ (OutputStrip::scaleValuesFor (m.getHeight()).size(), 10u);

    // A frame repaints from the top down to 4 units below the wells, and no wider than them plus 4 each side.
    EXPECT_EQ (strip.frameRepaintArea(), juce::Rectangle<int> (8, 0, 66, 367));
    EXPECT_EQ (strip.getProperties()["corvelHelp"].toString(),
               "Output: peak meter. Click it to reset the peak and the clip lamps");
}

TEST_F (OutputStripTest, AccessoryAndKnobStackLayout)
{
    juce::Component first, second, badge;
    OutputStrip stacked (source, { &first, &second }, "Out");
    stacked.accessory = &badge;
    stacked.accessoryIndex = 0;
    stacked.addChildComponent (badge);
    stacked.setBounds (0, 0, 76, 600);

    // Stack: one more knob (127) and the accessory (40) above the first knob's 171.
    EXPECT_NEAR (stacked.getMeterArea().getHeight(), 600.0f - 83.2f - 0.8f * (127.0f + 171.0f + 40.0f), 1.0e-3f);
    EXPECT_EQ (second.getBounds(), juce::Rectangle<int> (8, 500, 60, 86));     // 600 - 14.4 - 85.6
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (8, 366, 60, 86));      // 101.6 and 32 higher
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (12, 462, 51, 22));     // under the first knob

    OutputStrip bare (source, {}, "Out");
    bare.setBounds (0, 0, 76, 300);
    EXPECT_NEAR (bare.getMeterArea().getHeight(), 300.0f - 83.2f - 32.0f, 1.0e-3f);
}

TEST_F (OutputStripTest, ScaleSetsByMeterHeight)
{
    const std::pair<float, size_t> cases[] { { 250.0f, 10u }, { 240.1f, 10u }, { 240.0f, 8u }, { 220.0f, 8u },
                                             { 208.0f, 5u }, { 200.0f, 5u }, { 10.0f, 5u } };
    for (const auto& [height, values] : cases)
        EXPECT_EQ (OutputStrip::scaleValuesFor (height).size(), values) << height;
}

TEST_F (OutputStripTest, DbToYIsPiecewiseAndClamped)
{
    const auto m = strip.getMeterArea();
    const auto span = m.getHeight() - 9.6f;
    const std::pair<float, float> cases[] {
        { 6.0f, m.getY() + 4.8f },
        { 0.0f, m.getY() + 4.8f },
        { -12.0f, m.getY() + 4.8f + 0.31f * span },
        { -24.0f, m.getY() + 4.8f + 0.62f * span },
        { -42.0f, m.getY() + 4.8f + 0.81f * span },
        { -60.0f, m.getBottom() - 4.8f },
        { -120.0f, m.getBottom() - 4.8f },
    };
    for (const auto& [db, y] : cases)
        EXPECT_NEAR (strip.dbToY (db), y, 1.0e-3f) << db;
}

TEST_F (OutputStripTest, FullScalePeakLatchesAndFalls)
{
    feed (1.0f, 0.5f);
    strip.advanceFrame (frame);

    const auto& left = strip.getMeter (0);
    const auto& right = strip.getMeter (1);
    EXPECT_FLOAT_EQ (left.levelDb, 0.0f);
    EXPECT_FLOAT_EQ (left.holdDb, 0.0f);
    EXPECT_TRUE (left.clip);
    EXPECT_FALSE (right.clip);
    EXPECT_NEAR (right.levelDb, -6.0206f, 1.0e-3f);
    EXPECT_EQ (strip.readoutText(), "0.0");

    run (strip, 1.0); // silence: the level falls at 15 dB/s while the peak is held
    EXPECT_NEAR (left.levelDb, -15.0f, 0.01f);
    EXPECT_FLOAT_EQ (left.holdDb, 0.0f);

    // Once 1.5 s have passed the hold drops onto the falling level, and is held there afresh.
    auto seconds = 1.0;
    while (left.holdDb == 0.0f && seconds < 3.0)
    {
        strip.advanceFrame (frame);
        seconds += frame;
    }
    EXPECT_NEAR (seconds, 1.5, frame + 1.0e-3);
    EXPECT_FLOAT_EQ (left.holdDb, left.levelDb);
    const auto dropped = left.holdDb;
    run (strip, 1.0);
    EXPECT_FLOAT_EQ (left.holdDb, dropped);
    EXPECT_LT (left.levelDb, dropped);

    run (strip, 4.0 - seconds - 1.0); // 4 s after the peak: below -60, nothing drawn
    EXPECT_LE (left.levelDb, -60.0f + 0.02f);
    run (strip, 5.0);
    EXPECT_FLOAT_EQ (left.levelDb, -120.0f);
    EXPECT_TRUE (left.clip);                 // the lamp stays lit until a click
    EXPECT_EQ (strip.readoutText(), "0.0"); // and the readout keeps the highest peak
}

TEST_F (OutputStripTest, ReadoutShowsHalfScaleWithATrueMinus)
{
    EXPECT_EQ (strip.readoutText(), "-");
    feed (0.5f, 0.25f);
    strip.advanceFrame (frame);
    EXPECT_EQ (strip.readoutText(), minus + "6.0");
    EXPECT_FALSE (strip.getMeter (0).clip);

    float external = -3.04f;
    strip.readoutSource = [&] { return external; };
    feed (1.0f, 1.0f);
    strip.advanceFrame (frame);
    EXPECT_EQ (strip.readoutText(), minus + "3.0"); // an owner's value replaces the held peak
    external = -100.0f;
    strip.advanceFrame (frame);
    EXPECT_EQ (strip.readoutText(), "-");
}

TEST_F (OutputStripTest, ClickResetsHoldsLampsAndReadout)
{
    auto resets = 0;
    strip.onReset = [&] { ++resets; };
    feed (1.0f, 1.0f);
    strip.advanceFrame (frame);
    run (strip, 0.5);

    test::mouseDown (strip, { 30.0f, 200.0f });
    EXPECT_EQ (resets, 1);
    EXPECT_EQ (strip.readoutText(), "-");
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& m = strip.getMeter (channel);
        EXPECT_FALSE (m.clip) << channel;
        EXPECT_FLOAT_EQ (m.holdDb, m.levelDb) << channel;
        EXPECT_DOUBLE_EQ (m.holdSince, strip.getClock()) << channel;
    }
}

TEST_F (OutputStripTest, MonoSourceDrivesBothColumns)
{
    juce::AudioBuffer<float> mono (1, 16);
    mono.clear();
    mono.setSample (0, 3, 0.5f);
    source.measureBlock (mono);
    strip.advanceFrame (frame);

    EXPECT_NEAR (strip.getMeter (0).levelDb, -6.0206f, 1.0e-3f);
    EXPECT_TRUE (strip.getMeter (0) == strip.getMeter (1));
}

TEST_F (OutputStripTest, APeakTakenBeforeItsCountStillCounts)
{
    // The writer raises a block's peak before it adds the block's count; a frame between the two takes the
    // clipping peak with a count of 0, and the peak must not be lost.
    strip.applyReadings ({ 0, 1.0f, 0.0f }, { 0, 0.0f, 0.0f }, frame);
    EXPECT_TRUE (strip.getMeter (0).clip);
    EXPECT_FLOAT_EQ (strip.getMeter (0).levelDb, 0.0f);
    EXPECT_EQ (strip.readoutText(), "0.0");

    // Its count arrives with the next frame, without a peak: a fresh block of silence, nothing more.
    strip.applyReadings ({ 32, 0.0f, 0.0f }, { 32, 0.0f, 0.0f }, frame);
    EXPECT_NEAR (strip.getMeter (0).levelDb, -0.25f, 1.0e-4f);
    EXPECT_TRUE (strip.getMeter (0).clip);
}

TEST_F (OutputStripTest, TwoStripsOnOneMeterEachSeeEveryClip)
{
    auto other = std::make_unique<OutputStrip> (source, std::vector<juce::Component*> {}, "Peak");
    other->setBounds (0, 0, 76, 500);

    feed (1.0f, 0.1f);
    strip.advanceFrame (frame);
    other->advanceFrame (frame);
    EXPECT_TRUE (strip.getMeter (0).clip);
    EXPECT_TRUE (other->getMeter (0).clip);

    other.reset(); // closing one editor leaves the other its blocks
    test::mouseDown (strip, { 30.0f, 200.0f });
    feed (0.1f, 1.0f);
    strip.advanceFrame (frame);
    EXPECT_TRUE (strip.getMeter (1).clip);
}

TEST_F (OutputStripTest, FrameClockCapsGapsAndRepaintsOnlyOnChange)
{
    strip.tick (100.0); // first frame: 1/60 s
    EXPECT_NEAR (strip.getClock(), frame, 1.0e-6);
    strip.tick (99.0); // clock went back: no time passes
    EXPECT_NEAR (strip.getClock(), frame, 1.0e-6);

    feed (1.0f, 1.0f);
    strip.tick (99.5);
    const auto clockAtPeak = strip.getClock();
    strip.tick (105.0); // a stall of seconds counts as 0.1 s for the fall and the hold
    EXPECT_NEAR (strip.getClock() - clockAtPeak, 0.1, 1.0e-6);
    EXPECT_NEAR (strip.getMeter (0).levelDb, -1.5f, 1.0e-4f);

    run (strip, 10.0);
    EXPECT_FALSE (strip.advanceFrame (frame)); // at rest: nothing moved, nothing repainted
    feed (0.01f, 0.0f);
    EXPECT_TRUE (strip.advanceFrame (frame));
}

TEST_F (OutputStripTest, PaintsAtEveryScaleAndKeepsItsPlate)
{
    feed (1.0f, 0.3f);
    strip.advanceFrame (frame);
    strip.getFinish = [] { return 0; };

    for (const auto scale : test::paintScales)
    {
        const auto image = test::paintToImage (strip, scale);
        EXPECT_GT (test::countOpaquePixels (image, 200), image.getWidth() * image.getHeight() / 2) << scale;
        // The lit lamp is red.
        const auto lamp = test::pixelAt (image, { 37.6f, 68.8f }, scale);
        EXPECT_GT (lamp.getRed(), lamp.getGreen() + 40) << scale;
    }

    const auto* before = strip.getPlateCache().image.getPixelData().get();
    test::paintToImage (strip, 2.0f);
    EXPECT_EQ (strip.getPlateCache().image.getPixelData().get(), before);
    EXPECT_EQ (strip.getPlateCache().variant, 37);
    EXPECT_EQ (strip.getPlateCache().finish, 0);
}

TEST_F (OutputStripTest, FramesCopyTheStillPartsAndTheReadoutUntilTheyChange)
{
    feed (0.5f, 0.5f);
    strip.advanceFrame (frame);
    const auto first = test::paintToImage (strip, 2.0f);
    const auto backgrounds = strip.getBackgroundCache().getRenderCount();
    const auto readouts = strip.getReadoutCache().getRenderCount();

    // Falling bars move, the still parts and the held readout do not.
    run (strip, 0.5);
    test::paintToImage (strip, 2.0f);
    EXPECT_EQ (strip.getBackgroundCache().getRenderCount(), backgrounds);
    EXPECT_EQ (strip.getReadoutCache().getRenderCount(), readouts);

    // A higher peak changes the readout; another finish the still parts.
    feed (0.9f, 0.1f);
    strip.advanceFrame (frame);
    const auto louder = test::paintToImage (strip, 2.0f);
    EXPECT_EQ (strip.getReadoutCache().getRenderCount(), readouts + 1);
    EXPECT_NE (test::pixelAt (louder, strip.getReadoutArea().getCentre(), 2.0f),
               test::pixelAt (first, strip.getReadoutArea().getCentre(), 2.0f));

    strip.getFinish = [] { return 2; };
    test::paintToImage (strip, 2.0f);
    EXPECT_EQ (strip.getBackgroundCache().getRenderCount(), backgrounds + 1);
}
} // namespace
