/*
 * Drives a SpectrumAnalyzer through a fixture that owns two AnalyzerFifo feeds, pushes 800-sample
 * blocks into them and calls tick with a clock advanced by 1/60 s per frame, counting each true
 * answer as a repaint request. The tests cover which streams each analyzerSource shows, the point
 * count and span for a width, repaints while running, stopping, frozen and hidden, the occlusion
 * split, fill alpha and colour, the hover peak label and the grid lines. Checks that need the
 * analyser on screen are skipped where no display is named.
 */
#include "framework/audio/AnalyzerFifo.h"
#include "framework/ui/analyser/SpectrumAnalyzer.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"
#include "tests/support/DisplayLock.h"

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace corvel;

namespace
{
constexpr double frameSeconds = 1.0 / 60.0;
constexpr int samplesPerFrame = 800;

class AnalyzerTest : public test::GuiTest
{
protected:
    AnalyzerTest()
    {
        Accent accent;
        applySkin (Skin::mirel, accent);

        // Uniform noise in [-0.5, 0.5], made once; frame() pushes this same block each time unless
        // sineFrame has overwritten it.
        for (int i = 0; i < samplesPerFrame; ++i)
            block.setSample (0, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    }

    ~AnalyzerTest() override
    {
        analyzer.reset();
        analyzerSource = 0;
        Accent accent;
        applySkin (Skin::studio, accent);
    }

    void make (bool withFirst, bool withSecond, int width = 682)
    {
        analyzer = std::make_unique<SpectrumAnalyzer> (withFirst ? first.get() : nullptr,
                                                       withSecond ? second.get() : nullptr);
        analyzer->setBounds (0, 0, width, 160);
    }

    /** Puts the analyser on screen: frames do nothing while it is not showing. */
    bool show()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return false;

        displayLock = std::make_unique<corvel::test::ScopedDisplayLock>();
        analyzer->addToDesktop (0);
        analyzer->setVisible (true);
        return analyzer->isShowing();
    }

    /** One display frame, with a block of noise pushed into the given FIFOs first. */
    bool frame (bool feedFirst = false, bool feedSecond = false)
    {
        if (feedFirst)
            first->push (block);
        if (feedSecond)
            second->push (block);
        // The clock moves by exactly 1/60 s before each tick, so every frame reports the same time
        // step.
        now += frameSeconds;
        return analyzer->tick (now);
    }

    /** One display frame with a block of a sine (continuing its phase) pushed into the first FIFO. */
    bool sineFrame (double hz)
    {
        for (int i = 0; i < samplesPerFrame; ++i)
        {
            block.setSample (0, i, static_cast<float> (0.5 * std::sin (phase)));
            // The phase carries on from block to block, so the sine has no jump between frames;
            // the step assumes 44100 Hz.
            phase += juce::MathConstants<double>::twoPi * hz / 44100.0;
        }
        return frame (true);
    }

    // Gives the index of the first frame without a repaint request, so 0 means already quiet, or
    // limit if every frame asked for one.
    int framesUntilQuiet (int limit)
    {
        for (int f = 0; f < limit; ++f)
            if (! frame())
                return f;
        return limit;
    }

    std::unique_ptr<AnalyzerFifo> first = std::make_unique<AnalyzerFifo>();
    std::unique_ptr<AnalyzerFifo> second = std::make_unique<AnalyzerFifo>();
    std::unique_ptr<corvel::test::ScopedDisplayLock> displayLock;
    std::unique_ptr<SpectrumAnalyzer> analyzer;
    juce::Random random { 5 };
    juce::AudioBuffer<float> block { 1, samplesPerFrame };
    double now = 10.0;
    double phase = 0.0;
};

#define SHOW_OR_SKIP()                                            \
    if (! show())                                                 \
        GTEST_SKIP() << "needs a display to put the analyser on"

struct VisibilityCase
{
    int source;
    bool withFirst, withSecond;
    bool showsFirst, showsSecond;
};

// With one stream present it is shown whatever the source; with both, source 0 shows both, 1 only
// the second and 2 only the first; with neither, nothing is shown.
constexpr VisibilityCase visibilityCases[] {
    { 0, true, false, true, false },  { 0, false, true, false, true },  { 0, true, true, true, true },
    { 0, false, false, false, false }, { 1, true, false, true, false }, { 1, false, true, false, true },
    { 1, true, true, false, true },   { 2, true, false, true, false },  { 2, false, true, false, true },
    { 2, true, true, true, false },
};

TEST_F (AnalyzerTest, StreamVisibilityFollowsTheSourceAndSwitchesHiddenFeedsOff)
{
    for (const auto& c : visibilityCases)
    {
        analyzerSource = c.source;
        make (c.withFirst, c.withSecond);
        SCOPED_TRACE (testing::Message() << "source " << c.source << " first " << c.withFirst << " second "
                                         << c.withSecond);
        EXPECT_EQ (analyzer->showsFirstStream(), c.showsFirst);
        EXPECT_EQ (analyzer->showsSecondStream(), c.showsSecond);

        if (show())
        {
            // One tick on screen sets each FIFO's active flag to whether its stream is shown;
            // destroying the analyser then switches both flags off.
            frame();
            EXPECT_EQ (first->active.load(), c.showsFirst);
            EXPECT_EQ (second->active.load(), c.showsSecond);
        }

        analyzer.reset();
        EXPECT_FALSE (first->active.load());
        EXPECT_FALSE (second->active.load());
    }
}

TEST_F (AnalyzerTest, OnePointPerTwoPixelsAndTheSpanEndsAtTheLastCell)
{
    struct SpanCase
    {
        int width, points;
        float spanEnd;
    };
    // Points are the width halved and rounded up, and the span ends at the last two-pixel cell on
    // an axis where the width spans 20 Hz to 20 kHz: 681 px gives 341 points ending at pixel 682,
    // so 20 * 1000^(682/681) Hz.
    const SpanCase cases[] {
        { 682, 341, 20000.0f },
        { 681, 341, 20.0f * std::pow (1000.0f, 682.0f / 681.0f) },
        { 1, 1, 20.0f * std::pow (1000.0f, 2.0f) },
    };

    for (const auto& c : cases)
    {
        make (true, false, c.width);
        EXPECT_EQ (analyzer->getNumPoints(), c.points) << c.width;
        EXPECT_NEAR (analyzer->spanEndHz(), c.spanEnd, c.spanEnd * 1.0e-5f) << c.width;

        if (show())
        {
            frame();
            const auto& engine = analyzer->getChannelA().engine;
            EXPECT_EQ (engine.maxHz, analyzer->spanEndHz()) << c.width;
            EXPECT_EQ (engine.minHz, 20.0f) << c.width;
            EXPECT_EQ (static_cast<int> (engine.levels.size()), c.points) << c.width;
        }
    }
}

TEST_F (AnalyzerTest, RepaintsOnlyOnChangePlusOneTrailingFrame)
{
    make (true, false);
    SHOW_OR_SKIP();

    EXPECT_EQ (framesUntilQuiet (10), 0); // no data: nothing to draw, nothing asked

    for (int f = 0; f < 30; ++f)
        ASSERT_TRUE (frame (true)) << f;

    // Stopped: a hold of 7 frames, the 0.5 s fall (30 frames, one more for rounding), one trailing frame.
    const auto moving = framesUntilQuiet (60);
    EXPECT_GE (moving, 7 + 30 + 1);
    EXPECT_LE (moving, 7 + 31 + 1);
    EXPECT_EQ (framesUntilQuiet (20), 0);

    // Frozen: the frame after the last change is the only repaint, and the FIFO is left alone.
    for (int f = 0; f < 10; ++f)
        frame (true);
    analyzer->setFrozen (true);
    // A frozen analyser asks for one repaint for its last change and then none, and it stops
    // draining the feed, so samples stay in the FIFO.
    EXPECT_TRUE (frame (true));
    EXPECT_FALSE (frame (true));
    EXPECT_GT (first->fifo.getNumReady(), 0);
    analyzer->setFrozen (false);

    // The peak trace fading in is a change of its own.
    analyzer->showPeaks = true;
    EXPECT_TRUE (frame (true));

    // Hidden: no work at all.
    analyzer->setVisible (false);
    const auto ready = first->fifo.getNumReady();
    EXPECT_FALSE (frame (true));
    // The count grows by exactly the one block just pushed, showing that the hidden analyser read
    // nothing.
    EXPECT_EQ (first->fifo.getNumReady(), ready + samplesPerFrame);
}

TEST (SpectrumAnalyzerOcclusion, RepaintsEverythingButTheCoveredAreas)
{
    const juce::Rectangle<int> area (0, 0, 100, 50);
    const std::vector<juce::Rectangle<int>> covered { { 20, 10, 30, 20 }, { 90, 0, 20, 60 } };
    // The area holds 5000 px; the first cover removes 30 * 20 = 600, the second reaches past the
    // edges and removes only its 10 * 50 = 500 inside, leaving 3900.
    const auto parts = SpectrumAnalyzer::uncoveredParts (area, covered);

    auto total = 0;
    for (const auto& r : parts)
    {
        total += r.getWidth() * r.getHeight();
        for (const auto& c : covered)
            EXPECT_FALSE (r.intersects (c)) << r.toString();
        EXPECT_TRUE (area.contains (r)) << r.toString();
    }

    EXPECT_EQ (total, 100 * 50 - 30 * 20 - 10 * 50);
    EXPECT_EQ (SpectrumAnalyzer::uncoveredParts (area, {}).getBounds(), area);
}

TEST_F (AnalyzerTest, DrawsTheStreamInTheAccentOrAsAFaintReference)
{
    struct PaintCase
    {
        const char* what;
        bool twoStreams;
        float quarterAlpha; // fill alpha at a quarter of the height
    };
    // Each alpha is the fill opacity 0.4 times the stream's own factor: 0.3 in the accent for a
    // single stream, 0.045 as the faint reference once a second stream exists, though only the
    // first is fed.
    constexpr PaintCase cases[] {
        { "single stream: accent fill", false, 0.3f * 0.4f },
        { "first of two: highlight reference", true, 0.045f * 0.4f },
    };

    for (const auto& c : cases)
    {
        make (true, c.twoStreams);
        analyzer->setShowGrid (false);
        analyzer->setFillOpacity (0.4f);
        analyzer->setLevelRange (-140.0f, -60.0f); // the noise lies above the top: the fill covers the height

        if (! show())
            GTEST_SKIP() << "needs a display to put the analyser on";

        for (int f = 0; f < 30; ++f)
            frame (true, false);

        const auto expectedColour = screenTheme().accent.primary;

        for (const auto scale : test::paintScales)
        {
            const auto image = test::paintToImage (*analyzer, scale);
            // At 160 px high, y = 40 is a quarter of the way down, inside the fill because the
            // noise lies above the -60 dB top.
            const auto pixel = test::pixelAt (image, { 300.0f, 40.0f }, scale);
            EXPECT_NEAR (pixel.getFloatAlpha(), c.quarterAlpha, 2.0f / 255.0f) << c.what << " at " << scale;
            // A faint pixel's own colour is quantised coarsely; judge it where it is strong enough.
            if (c.quarterAlpha > 0.1f)
            {
                EXPECT_NEAR (pixel.getRed(), expectedColour.getRed(), 3) << c.what << " at " << scale;
            }
        }

        // Stopped: the curve fades with the stream's activity and then is gone.
        framesUntilQuiet (60);
        EXPECT_EQ (test::countOpaquePixels (test::paintToImage (*analyzer)), 0) << c.what;
        analyzer.reset();
    }
}

TEST_F (AnalyzerTest, HoverLabelFindsThePeakAndKeepsItsFiguresForSmallMoves)
{
    make (true, false);
    SHOW_OR_SKIP();

    // Maps a frequency to x on the 682 px axis over three decades from 20 Hz; hovering 6 px right
    // of 1 kHz must still report the peak itself.
    const auto xOf = [] (float hz) { return std::log (hz / 20.0f) * 682.0f / std::log (1000.0f); };
    analyzer->hovering = true;
    analyzer->hoverX = xOf (1000.0f) + 6.0f;

    for (int f = 0; f < 30; ++f)
        sineFrame (1000.0);

    const auto found = analyzer->getHoverLabel();
    ASSERT_TRUE (found.valid);
    EXPECT_NEAR (found.frequency, 1000.0f, 3.0f);
    EXPECT_NEAR (found.x, xOf (found.frequency), 0.5f);
    EXPECT_NEAR (found.levelDb, -6.0f, 1.0f);

    // Within 1/24 octave and 1 dB the label keeps its figures.
    for (int f = 0; f < 60; ++f)
        sineFrame (1015.0);
    // 1015 Hz lies log2(1.015), about 0.021 octave, from 1000 Hz, inside the 1/24 octave (0.042)
    // that keeps the figures; 1150 Hz is about 0.2 octave away.
    EXPECT_EQ (analyzer->getHoverLabel().frequency, found.frequency);
    EXPECT_EQ (analyzer->getHoverLabel().levelDb, found.levelDb);

    // A larger move is followed.
    for (int f = 0; f < 90; ++f)
        sineFrame (1150.0);
    EXPECT_NEAR (analyzer->getHoverLabel().frequency, 1150.0f, 3.0f);

    // Far from any peak there is none.
    analyzer->hoverX = 40.0f;
    // x = 40 is 20 * 1000^(40/682), near 30 Hz, far below the 1150 Hz peak.
    for (int f = 0; f < 10; ++f)
        sineFrame (1150.0);
    EXPECT_FALSE (analyzer->getHoverLabel().valid);
}

TEST_F (AnalyzerTest, GridDrawsItsLinesWithTheDecadesAndZeroBrighter)
{
    make (false, false); // no stream at all: only the grid
    analyzer->setLevelRange (-84.0f, 6.0f);
    const auto image = test::paintToImage (*analyzer);

    std::vector<int> rows, columns;
    // A row or column counts only if every pixel along it has some alpha, and with no stream only
    // full-length grid lines qualify.
    for (int y = 0; y < image.getHeight(); ++y)
    {
        auto full = true;
        for (int x = 0; x < image.getWidth() && full; ++x)
            full = image.getPixelAt (x, y).getAlpha() > 0;
        if (full)
            rows.push_back (y);
    }
    for (int x = 0; x < image.getWidth(); ++x)
    {
        auto full = true;
        for (int y = 0; y < image.getHeight() && full; ++y)
            full = image.getPixelAt (x, y).getAlpha() > 0;
        if (full)
            columns.push_back (x);
    }

    // -72 .. 0 dB in 12 dB steps (-84 lies on the bottom edge); 20 Hz .. 10 kHz (20 kHz lies on the right edge).
    const std::vector<int> expectedRows { 11, 32, 53, 75, 96, 117, 139 };
    // With 90 dB over 160 px, 0 dB falls at 6 / 90 * 160, about 10.7, so row 11, and -12 dB at 32;
    // the 27 columns are 20 to 90 Hz (8), 100 to 900 Hz (9), 1 to 9 kHz (9) and 10 kHz.
    EXPECT_EQ (rows, expectedRows);
    EXPECT_EQ (columns.size(), 27u);

    const auto alphaAt = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha(); };
    const auto x100 = juce::roundToInt (std::log (5.0f) * 682.0f / std::log (1000.0f));
    const auto x200 = juce::roundToInt (std::log (10.0f) * 682.0f / std::log (1000.0f));
    // 100 Hz is a decade line and 200 Hz is not; at y = 20, between two rows, the decade column
    // must be the brighter.
    EXPECT_GT (alphaAt (x100, 20), alphaAt (x200, 20));
    EXPECT_GT (alphaAt (3, 11), alphaAt (3, 32)); // 0 dB above -12 dB
}
} // namespace
