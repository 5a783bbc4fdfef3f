// The editor as a host opens it: through the built bundle, in a real window under X, driven with
// xdotool. Skipped without a display.

#include "EditorProbes.h"
#include "plugin/ui/ScreenModel.h"
#include "support/Artefacts.h"
#include "support/DisplayLock.h"
#include "support/HostRunner.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace
{
using corvel::test::runHost;

juce::String bundle() { return KESTRIN_BUNDLE; }

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** Runs one xdotool command; answers its output, empty when it failed. */
juce::String xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return process.getExitCode() == 0 ? output.trim() : juce::String();
}

/** The editor's window once the host has mapped it. */
juce::String findEditorWindow()
{
    // The host may take a while to start on a busy machine: CTest runs other test processes beside it.
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        const auto found = xdotool ({ "search", "--onlyvisible", "--name", "^Kestrin Filter$" });

        if (found.isNotEmpty())
            return juce::StringArray::fromLines (found)[0];

        juce::Thread::sleep (100);
    }

    return {};
}

juce::String xy (juce::Point<float> p)
{
    return juce::String (juce::roundToInt (p.x)) + " " + juce::String (juce::roundToInt (p.y));
}

/** Runs the host while a user, on a thread of its own, waits for the editor's window and then acts on it. */
corvel::test::HostRun runHostWhileUserActs (const juce::StringArray& arguments,
                                            const std::function<void (const juce::String& window)>& act,
                                            juce::String& failure)
{
    std::thread user (
        [&]
        {
            const auto window = findEditorWindow();

            if (window.isEmpty())
                failure = "no editor window appeared";
            else
                act (window);
        });

    auto run = runHost (arguments, 60000);
    user.join();
    return run;
}

/** How many times slower than the release build a sanitizer build answers: a scripted user waits that much
    longer for it. */
constexpr int slowdown =
#if defined(__SANITIZE_ADDRESS__)
    3;
#else
    1;
#endif

/** The windows that the X server shows now. */
juce::StringArray visibleWindows()
{
    return juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^" }));
}

/** Where a window lies on the screen; empty when xdotool cannot tell. */
juce::Rectangle<int> screenBounds (const juce::String& window)
{
    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", window })))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
             values["HEIGHT"].getIntValue() };
}

/** Waits until a window that was not among `before` shows with its top-left corner in `cornerArea` (a popup
    menu's, not a window of a test that runs beside this one); answers it, or nothing after the given time. */
juce::String waitForNewWindow (const juce::StringArray& before, juce::Rectangle<int> cornerArea, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 50)
    {
        for (const auto& id : visibleWindows())
            if (id.isNotEmpty() && ! before.contains (id) && cornerArea.contains (screenBounds (id).getPosition()))
                return id;

        juce::Thread::sleep (50);
    }

    return {};
}

/** Waits until a window no longer shows; answers whether it went within ten seconds. */
bool waitUntilGone (const juce::String& window)
{
    for (int waited = 0; waited < 10000; waited += 50)
    {
        if (! visibleWindows().contains (window))
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}

/** Moves the pointer to a point of the editor's window. */
void moveTo (const juce::String& window, juce::Point<float> p)
{
    xdotool (juce::StringArray::fromTokens ("mousemove --window " + window + " " + xy (p), false));
}

juce::var parameterNamed (const juce::var& report, const juce::String& name)
{
    if (auto* list = report.getProperty ("editor", {}).getProperty ("parameters", {}).getArray())
        for (auto& p : *list)
            if (p.getProperty ("name", {}).toString() == name)
                return p;

    return {};
}

} // namespace

TEST (EditorInHost, DraggingTheBeadMovesTheCutoffTheHostSees)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    // Where the bead sits at 1 kHz: the display starts at (22, 62) in the editor at its base size.
    zephra::ScreenSnapshot snapshot;
    snapshot.type = 1;
    snapshot.cutoff = 1000.0f;
    snapshot.mix = 100.0f;
    snapshot.sampleRate = 48000.0;
    const auto bead = zephra::ScreenModel { snapshot, 682.0f, 180.0f }.beadPosition() + juce::Point<float> (22.0f, 62.0f);

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    juce::String failure;
    const auto act = [&bead] (const juce::String& window)
    {
        juce::Thread::sleep (500);   // let the first frames run, so the screen knows its bead
        const auto move = [&window] (juce::Point<float> p)
        {
            moveTo (window, p);
            juce::Thread::sleep (60);
        };

        move (bead + juce::Point<float> (0.0f, 1.0f));
        move (bead);
        xdotool ({ "mousedown", "1" });
        juce::Thread::sleep (60);

        for (int step = 1; step <= 10; ++step)
            move (bead + juce::Point<float> (22.733f * (float) step, 0.0f));

        xdotool ({ "mouseup", "1" });
        juce::Thread::sleep (100);

        // Leave a menu open when the host closes the window: the Cutoff knob's right-button menu.
        move ({ 204.0f, 52.0f + 222.0f + 50.0f });
        xdotool ({ "click", "3" });
    };

    const auto run = runHostWhileUserActs ({ bundle(), "--set-text", "Cutoff=1000 Hz", "--open-editor", "4" }, act,
                                           failure);

    ASSERT_TRUE (failure.isEmpty()) << failure;
    ASSERT_TRUE (run.succeeded()) << run.output;
    EXPECT_TRUE ((bool) run.json.getProperty ("editor", {}).getProperty ("closed", false));

    const auto cutoff = parameterNamed (run.json, "Cutoff");
    ASSERT_TRUE (cutoff.isObject()) << run.output;
    const auto text = cutoff.getProperty ("valueText", {}).toString();
    EXPECT_TRUE (text.endsWith ("kHz")) << text;
    EXPECT_NEAR (text.getFloatValue(), 10.0f, 0.6f) << text;
}

TEST (EditorInHost, ScreenshotsAtFourInterfaceSizes)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    struct SizeCase
    {
        const char* scale;
        const char* percent;
        int width, height;
    };
    const SizeCase cases[] {
        { "0.6", "60", 492, 372 }, { "1", "100", 820, 620 }, { "1.25", "125", 1025, 775 }, { "2", "200", 1640, 1240 }
    };
    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto png = corvel::test::artefactFolder().getChildFile (juce::String ("editor-") + c.percent + ".png");
        const auto run = runHost ({ bundle(), "--editor-scale", c.scale, "--open-editor", "1", "--screenshot",
                                    png.getFullPathName() });
        ASSERT_TRUE (run.succeeded()) << run.output;

        const auto editor = run.json.getProperty ("editor", {});
        EXPECT_EQ ((int) editor.getProperty ("width", 0), c.width);
        EXPECT_EQ ((int) editor.getProperty ("height", 0), c.height);
        EXPECT_EQ (editor.getProperty ("screenshotSource", {}).toString(), "screen");

        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid()) << png.getFullPathName();
        ASSERT_EQ (image.getWidth(), c.width);
        zephra::test::expectLayoutProbes (image, (float) c.width / 820.0f);
    }
}

TEST (EditorInHost, AChosenMenuItemLeavesNothingOverTheEditor)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());
    const auto folder = corvel::test::artefactFolder();

    // What the LFO plate looks like with the square shape when no menu was ever open.
    const auto expectedPng = folder.getChildFile ("menu-closed-expected.png");
    const auto expectedRun = runHost ({ bundle(), "--set-text", "LFO Shape=Square", "--open-editor", "1",
                                        "--screenshot", expectedPng.getFullPathName() });
    ASSERT_TRUE (expectedRun.succeeded()) << expectedRun.output;

    // The LFO Shape menu opens below its dropdown at (36, 458), 104 x 30, with 30 px items: the fifth,
    // "Square", lies below the editor's window, so the menu covers the plate down to the window's edge. The
    // pointer stays on the chosen item, off the editor, so no pointer event reaches the editor afterwards.
    juce::String failure;
    const auto act = [&failure] (const juce::String& window)
    {
        // A slow start (a sanitizer build on a busy machine) can miss the first click: the dropdown is clicked
        // until its menu shows.
        juce::String menu;

        for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
        {
            juce::Thread::sleep (500);
            const auto before = visibleWindows();
            moveTo (window, { 88.0f, 473.0f });
            xdotool ({ "click", "1" });
            const auto dropdownBottomLeft = screenBounds (window).getPosition() + juce::Point<int> (36, 488);
            menu = waitForNewWindow (before, juce::Rectangle<int> (40, 40).withCentre (dropdownBottomLeft),
                                     5000 * slowdown);
        }

        if (menu.isEmpty())
        {
            failure = "the LFO Shape menu did not open";
            return;
        }

        // A menu takes no click in its first quarter of a second.
        juce::Thread::sleep (400 * slowdown);
        moveTo (window, { 88.0f, 620.0f });
        juce::Thread::sleep (150);
        xdotool ({ "click", "1" });

        if (! waitUntilGone (menu))
            failure = "the LFO Shape menu did not close";
    };

    const auto png = folder.getChildFile ("menu-closed.png");
    const auto run = runHostWhileUserActs ({ bundle(), "--open-editor", juce::String (6 * slowdown), "--screenshot",
                                             png.getFullPathName() },
                                           act, failure);

    ASSERT_TRUE (failure.isEmpty()) << failure;
    ASSERT_TRUE (run.succeeded()) << run.output;
    ASSERT_EQ (parameterNamed (run.json, "LFO Shape").getProperty ("valueText", {}).toString(), "Square") << run.output;

    const auto shot = juce::ImageFileFormat::loadFrom (png), expected = juce::ImageFileFormat::loadFrom (expectedPng);
    ASSERT_TRUE (shot.isValid() && expected.isValid());

    // Where the menu lay over the plate: under the dropdown, left of the LFO window, above the footer.
    const juce::Rectangle<int> covered (36, 492, 118, 76);
    int differing = 0;

    for (int y = covered.getY(); y < covered.getBottom(); ++y)
        for (int x = covered.getX(); x < covered.getRight(); ++x)
        {
            const auto a = shot.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            differing += std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                     std::abs (a.getBlue() - b.getBlue()) })
                                 > 24
                             ? 1
                             : 0;
        }

    EXPECT_LT (differing, covered.getWidth() * covered.getHeight() / 100)
        << "of " << covered.getWidth() * covered.getHeight();
}
