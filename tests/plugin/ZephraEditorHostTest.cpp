// The editor as a host opens it: through the built bundle, in a real window under X, driven with
// xdotool. Skipped without a display.

#include "plugin/ui/ScreenModel.h"
#include "support/DisplayLock.h"
#include "support/HostRunner.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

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

juce::var parameterNamed (const juce::var& report, const juce::String& name)
{
    if (auto* list = report.getProperty ("editor", {}).getProperty ("parameters", {}).getArray())
        for (auto& p : *list)
            if (p.getProperty ("name", {}).toString() == name)
                return p;

    return {};
}

juce::String xy (juce::Point<float> p)
{
    return juce::String (juce::roundToInt (p.x)) + " " + juce::String (juce::roundToInt (p.y));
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
    std::thread user ([&]
    {
        const auto window = findEditorWindow();

        if (window.isEmpty())
        {
            failure = "no editor window appeared";
            return;
        }

        juce::Thread::sleep (500);   // let the first frames run, so the screen knows its bead
        const auto move = [&] (juce::Point<float> p)
        {
            xdotool (juce::StringArray::fromTokens ("mousemove --window " + window + " " + xy (p), false));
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
    });

    const auto run = runHost ({ bundle(), "--set-text", "Cutoff=1000 Hz", "--open-editor", "4" }, 60000);
    user.join();

    ASSERT_TRUE (failure.isEmpty()) << failure;
    ASSERT_TRUE (run.succeeded()) << run.output;
    EXPECT_TRUE ((bool) run.json.getProperty ("editor", {}).getProperty ("closed", false));

    const auto cutoff = parameterNamed (run.json, "Cutoff");
    ASSERT_TRUE (cutoff.isObject()) << run.output;
    const auto text = cutoff.getProperty ("valueText", {}).toString();
    EXPECT_TRUE (text.endsWith ("kHz")) << text;
    EXPECT_NEAR (text.getFloatValue(), 10.0f, 0.6f) << text;
}

TEST (EditorInHost, ScreenshotsAtThreeInterfaceSizes)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kestrin-editor-" + juce::Uuid().toString());
    folder.createDirectory();

    struct SizeCase
    {
        const char* scale;
        int width, height;
    };
    const SizeCase cases[] { { "0.75", 615, 465 }, { "1", 820, 620 }, { "2", 1640, 1240 } };
    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    for (const auto& c : cases)
    {
        const auto png = folder.getChildFile (juce::String ("editor-") + c.scale + ".png");
        const auto run = runHost ({ bundle(), "--editor-scale", c.scale, "--open-editor", "1", "--screenshot",
                                    png.getFullPathName() });
        ASSERT_TRUE (run.succeeded()) << run.output;

        const auto editor = run.json.getProperty ("editor", {});
        EXPECT_EQ ((int) editor.getProperty ("width", 0), c.width) << c.scale;
        EXPECT_EQ ((int) editor.getProperty ("height", 0), c.height) << c.scale;

        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid()) << png.getFullPathName();
        EXPECT_EQ (image.getWidth(), c.width) << c.scale;
    }

    folder.deleteRecursively();
}
