// The editor while the test host plays audio through the built bundle, as a DAW's user sees it, and
// the session around it (the title-bar close, a report that nothing else corrupts). Pictures are
// checked by pixels in regions taken from the editor's layout at its base size (820 x 620), never
// as whole images. Skipped without a display.

#include "plugin/ui/ScreenModel.h"
#include "support/DisplayLock.h"
#include "support/HostRunner.h"
#include "support/TemporaryHome.h"
#include "support/XdoTool.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace
{
using corvel::test::runHost;
using corvel::test::closeWindowAsUser;
using corvel::test::xdotool;

juce::String bundle() { return KESTRIN_BUNDLE; }

bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// Editor coordinates at the base size. The screen's display area is (22, 10, 682, 180) in the screen,
// which starts at the content's top (52); the output strip is (722, 70, 76, 500) with its meter well
// at (25.6, 83.2, 44, 280) and the columns at x 30.4 and 50.4, 14.4 wide; the LFO window sits at
// (172, 406, 122, 78) in the plates, which start at 52 too.
constexpr float displayX = 22.0f, displayY = 62.0f, displayW = 682.0f, displayH = 180.0f;
constexpr float stripX = 722.0f, stripY = 70.0f;
constexpr float meterWellY = stripY + 83.2f, meterWellH = 280.0f;
constexpr float meterColumns[] { stripX + 30.4f, stripX + 50.4f };
constexpr float meterColumnWidth = 14.4f;
const juce::Rectangle<int> lfoWindow { 172, 458, 122, 78 };

/** The output strip's level scale: where a level lies in the meter column. */
float meterY (float db)
{
    const auto a = juce::jlimit (0.0f, 1.0f, db > -24.0f ? -db / 24.0f * 0.62f : 0.62f + (-db - 24.0f) / 36.0f * 0.38f);
    return meterWellY + 4.8f + (meterWellH - 9.6f) * a;
}

float displayXFor (float hz) { return displayX + std::log (hz / 20.0f) / std::log (1000.0f) * displayW; }

int brightness (juce::Colour c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3; }

float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += brightness (image.getPixelAt (x, y));

    return area.isEmpty() ? 0.0f : (float) (sum / area.getWidth() / area.getHeight());
}

/** Where the response curve crosses a column of the display: the mean row of its bright stroke
    (the spectrum, the grid and the labels are all drawn far dimmer); nothing when the column has none. */
std::optional<float> curveRowAt (const juce::Image& image, int x)
{
    float rows = 0.0f;
    int count = 0;

    for (int y = (int) displayY; y < (int) (displayY + displayH); ++y)
        if (brightness (image.getPixelAt (x, y)) >= 200)
        {
            rows += (float) y;
            ++count;
        }

    return count > 0 ? std::optional<float> (rows / (float) count) : std::nullopt;
}

/** The LFO window's dot: the centre of the white areas too wide for the drawn wave's line (every
    4 x 4 block of white pixels; the dot is 6.8 px across). */
std::optional<juce::Point<float>> lfoDotIn (const juce::Image& image)
{
    const auto white = [&image] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) >= 230;
    };

    juce::Point<float> sum;
    int count = 0;

    for (int y = lfoWindow.getY(); y < lfoWindow.getBottom() - 3; ++y)
        for (int x = lfoWindow.getX(); x < lfoWindow.getRight() - 3; ++x)
        {
            bool block = true;

            for (int dy = 0; dy < 4 && block; ++dy)
                for (int dx = 0; dx < 4 && block; ++dx)
                    block = white (x + dx, y + dy);

            if (block)
            {
                sum += juce::Point<float> ((float) x + 1.5f, (float) y + 1.5f);
                ++count;
            }
        }

    return count > 0 ? std::optional<juce::Point<float>> (sum / (float) count) : std::nullopt;
}

/** The user at the editor's window: on a thread of its own, waits for the window to appear and then
    acts on it while the host runs. */
class WindowUser
{
public:
    explicit WindowUser (std::function<void (const juce::String& window)> act)
        : thread ([this, act]
                  {
                      const auto window = corvel::test::waitForEditorWindow();

                      if (window.isEmpty())
                          failure = "no editor window appeared";
                      else
                          act (window);
                  })
    {
    }

    ~WindowUser() { finish(); }

    /** Waits for the user to be done; answers what went wrong, empty when nothing did. */
    juce::String finish()
    {
        if (thread.joinable())
            thread.join();

        return failure;
    }

private:
    juce::String failure;
    std::thread thread;
};

/** The low-pass the playing tests listen through. */
const juce::StringArray lowPassAt1k { "--set-text", "Type=LP 24", "--set-text", "Cutoff=1 kHz" };

/** Plays a signal through the editor for a while and takes its picture when the window closes. */
juce::Image playAndShoot (const juce::String& signal, const juce::String& seconds, const juce::File& png,
                          corvel::test::HostRun& run)
{
    auto arguments = lowPassAt1k;
    arguments.addArray ({ bundle(), "--signal", signal, "--play", "--open-editor", seconds, "--screenshot",
                          png.getFullPathName() });
    run = runHost (arguments);
    return juce::ImageFileFormat::loadFrom (png);
}

/** The frequencies where the spectrum shows: in a column at each, some pixel above the display's
    floor (the frequency labels' strip) is brighter than in the reference picture. */
juce::Array<float> spectrumMissingAt (const juce::Image& noisy, const juce::Image& quiet)
{
    juce::Array<float> missing;

    for (const auto hz : { 60.0f, 150.0f, 400.0f, 800.0f, 1500.0f, 3000.0f, 7000.0f, 15000.0f })
    {
        const auto x = juce::roundToInt (displayXFor (hz));
        bool shown = false;

        for (int y = (int) displayY + 4; y < (int) (displayY + displayH) - 22 && ! shown; ++y)
            shown = brightness (noisy.getPixelAt (x, y)) >= brightness (quiet.getPixelAt (x, y)) + 20;

        if (! shown)
            missing.add (hz);
    }

    return missing;
}
/** Each test has the display to itself and runs the host in a fresh home, where no remembered
    interface size applies: the editor opens at its base size. */
class LiveEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "needs an X display with a window manager";

        displayLock.emplace();
        ASSERT_TRUE (displayLock->isHeld());
        home.emplace ("live-editor");
    }

    std::optional<corvel::test::ScopedDisplayLock> displayLock;
    std::optional<corvel::test::ScopedTemporaryHome> home;
};
} // namespace

TEST_F (LiveEditor, NoiseThroughTheLowPassShowsTheMetersTheSpectrumAndTheLiveCurve)
{
    // Silence through the same settings is the reference: what does not come from the sound.
    corvel::test::HostRun quietRun, noiseRun;
    const auto quiet = playAndShoot ("silence", "1.5", home->get().getChildFile ("silence.png"), quietRun);
    ASSERT_TRUE (quietRun.succeeded()) << quietRun.output;
    ASSERT_TRUE (quiet.isValid());

    // The analyser's levels rise over a few dozen frames; where frames are slow (the sanitizer
    // build paints its first frame for seconds) the window stays open longer.
    juce::Image noisy;
    juce::Array<float> missing;

    for (const auto* seconds : { "1.5", "4", "8" })
    {
        noisy = playAndShoot ("noise:-12", seconds, home->get().getChildFile ("noise.png"), noiseRun);
        ASSERT_TRUE (noiseRun.succeeded()) << noiseRun.output;
        ASSERT_TRUE (noisy.isValid());
        ASSERT_EQ (noisy.getWidth(), 820);

        if ((missing = spectrumMissingAt (noisy, quiet)).isEmpty())
            break;
    }

    // The spectrum of the noise the plug-in receives, drawn across the band, where silence draws nothing.
    juce::String missingText;

    for (const auto hz : missing)
        missingText << hz << " Hz ";

    EXPECT_TRUE (missing.isEmpty()) << "no spectrum at " << missingText;

    const auto play = noiseRun.json.getProperty ("editor", {}).getProperty ("play", {});
    EXPECT_GE ((int) play.getProperty ("blocksWhileOpen", 0), 10) << noiseRun.output;
    EXPECT_TRUE ((bool) play.getProperty ("playing", false));

    // The output meters: LP-filtered noise peaks near -18 dB, so both bars fill the column well below it.
    for (const auto column : meterColumns)
    {
        const auto area = juce::Rectangle<float> (column + 2.0f, meterY (-35.0f), meterColumnWidth - 4.0f,
                                                  meterY (-50.0f) - meterY (-35.0f))
                              .toNearestInt();
        EXPECT_GT (meanBrightness (noisy, area), meanBrightness (quiet, area) + 30.0f) << "meter column at x " << column;
    }

    // The response curve at the cutoff the engine runs at: flat below 1 kHz, falling after it.
    zephra::ScreenSnapshot snapshot;
    snapshot.type = 0;
    snapshot.cutoff = 1000.0f;
    snapshot.mix = 100.0f;
    snapshot.sampleRate = 48000.0;
    const zephra::ScreenModel model { snapshot, displayW, displayH };
    const auto expected = model.sampleCurve (1000.0f);
    const auto beadX = displayX + model.beadPosition().x;

    for (const auto hz : { 60.0f, 150.0f, 400.0f, 1500.0f, 2000.0f, 2500.0f, 3000.0f })
    {
        const auto x = juce::roundToInt (displayXFor (hz));
        ASSERT_GT (std::abs ((float) x - beadX), 12.0f);
        const auto row = curveRowAt (noisy, x);
        ASSERT_TRUE (row.has_value()) << "no curve at " << hz << " Hz";
        const auto index = (size_t) juce::jlimit (0, (int) expected.size() - 1, juce::roundToInt (((float) x - displayX) / 2.0f));
        const auto& column = expected[index];   // a smooth curve: the column's two levels lie together
        EXPECT_NEAR (*row, displayY + 0.5f * (column.top() + column.bottom()), 3.0f) << hz << " Hz";
    }
}

TEST_F (LiveEditor, TheSyncedLfoMovesTheCurveAndTheDotWithTheTransport)
{
    // A rising saw, synced to quarter notes at 120 BPM: half a beat (0.25 s) later the LFO is half a
    // cycle on, which for a saw always means a cutoff 0.5 x 2 x 80 % x 4 = 3.2 octaves away. The
    // pictures are taken by the host, which reports the transport position of each; a busy machine
    // can stretch the gap, so a run whose gap is far from half a cycle is repeated. A gap of a fifth
    // of a cycle still moves the cutoff by 1.3 octaves and the dot by 12 px.
    //
    // The pictures come once the editor has shown its first frame, which the sanitizer build on a busy machine
    // can take seconds to do; two pictures taken late come back to back, too close to tell the LFO's movement.
    constexpr double firstPicture =
       #if defined(__SANITIZE_ADDRESS__)
        8.0;
       #else
        1.0;
       #endif
    const auto first = home->get().getChildFile ("first.png"), second = home->get().getChildFile ("second.png");
    juce::StringArray arguments { bundle(), "--signal", "noise:-12", "--play", "--tempo", "120" };
    arguments.addArray (lowPassAt1k);
    arguments.addArray ({ "--set", "LFO Sync=1", "--set-text", "LFO Note=1/4", "--set-text", "LFO Shape=Saw Up",
                          "--set-text", "LFO Depth=80", "--open-editor", juce::String (firstPicture + 0.4),
                          "--screenshot-at", juce::String (firstPicture) + "=" + first.getFullPathName(),
                          "--screenshot-at", juce::String (firstPicture + 0.25) + "=" + second.getFullPathName() });

    struct Measured
    {
        double gap = 0.0;              // beats between the pictures, less whole beats
        bool keptRealTime = true;      // the host's player kept up with the clock
        float largestCurveShift = 0.0f;
        float dotDistance = 0.0f;
    };

    // The curve: somewhere between the two cutoffs the saw reaches it lies far apart in the two
    // pictures. The dot runs through two drawn cycles across the window: half a cycle moves it by
    // about a quarter of the window's width.
    const auto measure = [&] (const corvel::test::HostRun& run, Measured& m) -> juce::String
    {
        if (! run.succeeded())
            return run.output;

        const auto* shots = run.json.getProperty ("editor", {}).getProperty ("screenshots", {}).getArray();

        if (shots == nullptr || shots->size() != 2)
            return "two screenshots expected: " + run.output;

        const auto play = run.json.getProperty ("editor", {}).getProperty ("play", {});
        m.keptRealTime = (int) play.getProperty ("lateBlocks", 0) * 4 < (int) play.getProperty ("blocks", 0);

        const auto beats = (double) (*shots)[1].getProperty ("ppq", 0.0) - (double) (*shots)[0].getProperty ("ppq", 0.0);
        m.gap = beats - std::floor (beats);

        const auto a = juce::ImageFileFormat::loadFrom (first), b = juce::ImageFileFormat::loadFrom (second);

        if (! a.isValid() || ! b.isValid())
            return "unreadable screenshots";

        for (auto hz = 150.0f; hz < 10000.0f; hz *= 1.25f)
        {
            const auto x = juce::roundToInt (displayXFor (hz));
            const auto rowA = curveRowAt (a, x), rowB = curveRowAt (b, x);

            if (rowA.has_value() && rowB.has_value())
                m.largestCurveShift = std::max (m.largestCurveShift, std::abs (*rowA - *rowB));
        }

        const auto dotA = lfoDotIn (a), dotB = lfoDotIn (b);

        if (! dotA.has_value() || ! dotB.has_value())
            return "no LFO dot found";

        m.dotDistance = dotA->getDistanceFrom (*dotB);
        return {};
    };

    // A starved machine can stretch the gap or hold the screen's frames back for a moment, so a
    // run that shows no movement is repeated; an editor that does not follow the LFO fails them all.
    Measured m;
    juce::String failure;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        m = {};
        failure = measure (runHost (arguments), m);

        if (failure.isEmpty() && m.gap > 0.2 && m.gap < 0.8 && m.largestCurveShift > 20.0f && m.dotDistance > 8.0f)
            break;
    }

    ASSERT_TRUE (failure.isEmpty()) << failure;

   #if defined(__SANITIZE_ADDRESS__)
    // A player that fell behind the clock (this slow build on two busy cores) moves the transport slower than
    // the pictures' times, so the gap says nothing about the editor. The release build must keep up.
    if (! m.keptRealTime && (m.gap <= 0.2 || m.gap >= 0.8))
        GTEST_SKIP() << "the host could not play in real time on this machine (" << m.gap << " beats apart)";
   #endif

    ASSERT_GT (m.gap, 0.2);
    ASSERT_LT (m.gap, 0.8);
    EXPECT_GT (m.largestCurveShift, 20.0f) << m.gap << " beats apart";
    EXPECT_GT (m.dotDistance, 8.0f) << m.gap << " beats apart";
}

TEST_F (LiveEditor, TheTitleBarCloseEndsTheSession)
{
    // Alt+F4 through the X server reaches the window manager, which asks the window to close, as its
    // title-bar button does.
    WindowUser user ([] (const juce::String& window)
    {
        juce::Thread::sleep (500);
        closeWindowAsUser (window);
    });

    const auto run = runHost ({ bundle(), "--signal", "noise", "--play", "--open-editor", "30" });
    const auto failure = user.finish();
    ASSERT_TRUE (failure.isEmpty()) << failure << "\nthe host said: " << run.output;
    ASSERT_TRUE (run.succeeded()) << run.output;
    const auto editor = run.json.getProperty ("editor", {});
    EXPECT_TRUE ((bool) editor.getProperty ("closedByUser", false));
    EXPECT_LT ((double) editor.getProperty ("seconds", 30.0), 20.0);
    EXPECT_TRUE ((bool) editor.getProperty ("closed", false));
}

TEST_F (LiveEditor, TheReportStaysTheOnlyThingOnStandardOutput)
{
    // A click outside the modal Save prompt makes JUCE beep, which on Linux writes a bell to standard
    // output. The Save button is the header's last preset button: x (820 - 330) / 2 + 302, 28 wide,
    // from y 8, 34 high.
    WindowUser user ([] (const juce::String& window)
    {
        juce::Thread::sleep (800);
        xdotool ({ "mousemove", "--window", window, "561", "25", "click", "1" });

        // Three clicks outside, in case the prompt is slow to appear.
        for (int click = 0; click < 3; ++click)
        {
            juce::Thread::sleep (400);
            xdotool ({ "mousemove", "--window", window, "100", "580", "click", "1" });
        }
    });

    const auto run = corvel::test::runHostSeparately ({ bundle(), "--signal", "noise", "--play", "--open-editor", "3" });
    const auto failure = user.finish();
    ASSERT_TRUE (failure.isEmpty()) << failure << "\nthe host said: " << run.standardError.toString();
    ASSERT_TRUE (run.finished && run.exitCode == 0);

    const auto out = run.standardOutput.toString();
    const auto err = run.standardError.toString();
    EXPECT_TRUE (err.containsChar ('\a')) << "the click outside the prompt did not beep";
    ASSERT_TRUE (out.startsWithChar ('{') && out.endsWith ("}\n")) << out;
    EXPECT_EQ (juce::StringArray::fromLines (out.trimEnd()).size(), 1);
    EXPECT_FALSE (out.containsChar ('\a'));

    juce::var parsed;
    EXPECT_TRUE (juce::JSON::parse (out, parsed).wasOk()) << out;
    EXPECT_TRUE ((bool) parsed.getProperty ("ok", false));
}
