// The editor as a host opens it: through the built bundle, in a real window under X, driven with
// xdotool. Skipped without a display.

#include "plugin/ZephraProcessor.h"
#include "plugin/ui/ScreenModel.h"
#include "support/DisplayLock.h"
#include "support/HostRunner.h"
#include "support/TemporaryHome.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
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

/** How many times slower than the release build the editor answers: a scripted user waits that much longer
    between steps, or a sanitizer build would still be busy with one step when the next arrives. */
constexpr int slowdown =
   #if defined(__SANITIZE_ADDRESS__)
    3;
   #else
    1;
   #endif

/** Moves the pointer to a point of the editor's window, in the editor's coordinates, and lets the move arrive. */
void moveTo (const juce::String& window, juce::Point<float> p)
{
    xdotool (juce::StringArray::fromTokens ("mousemove --window " + window + " " + xy (p), false));
    juce::Thread::sleep (60);
}

/** What a user does in the editor's window, on a thread of its own once the host has shown the window. */
std::thread actInEditorWindow (juce::String& failure, std::function<void (const juce::String& window)> steps)
{
    return std::thread ([&failure, steps = std::move (steps)]
    {
        const auto window = findEditorWindow();

        if (window.isEmpty())
            failure = "no editor window appeared";
        else
            steps (window);
    });
}

/** The stored value of one parameter in a preset file; NaN when the file or the value is missing. */
float storedValue (const juce::File& preset, const juce::String& id)
{
    if (const auto xml = juce::parseXML (preset))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return (float) param->getDoubleAttribute ("value");

    return std::numeric_limits<float>::quiet_NaN();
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
    auto user = actInEditorWindow (failure, [&] (const juce::String& window)
    {
        juce::Thread::sleep (500);   // let the first frames run, so the screen knows its bead
        const auto move = [&] (juce::Point<float> p) { moveTo (window, p); };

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

TEST (EditorInHost, SavingACopyFromTheBrowserTakesTheTypedNameAndLeavesTheLoadedPresetAlone)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    const corvel::test::ScopedTemporaryHome home ("save-copy-home");
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::File original, copy, second;
    {
        zephra::ZephraProcessor processor;
        auto& cutoff = *processor.parameters.getParameter ("cutoff");
        cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (1000.0f));
        ASSERT_TRUE (processor.presetManager.saveUserPreset ("Batch 100", {}));
        original = processor.presetManager.getUserPresetFolder().getChildFile ("Batch 100.corvelpreset");
        copy = original.getSiblingFile ("Batch 100 copy.corvelpreset");
        second = original.getSiblingFile ("Batch 100 second.corvelpreset");
    }
    const auto originalText = original.loadFileAsString();
    ASSERT_NEAR (storedValue (original, "cutoff"), 1000.0f, 0.5f);

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    // In the editor at its base size: the preset field in the header; under it the browser with its search box,
    // the list from y = 98 (28 px rows) and the keys at y = 440..468, "Save..." the fourth of five.
    const juce::Point<float> presetField { 396.0f, 25.0f }, firstMatch { 300.0f, 140.0f }, saveKey { 486.0f, 454.0f };
    const juce::Point<float> saveButton { 561.0f, 25.0f }, cutoffKnob { 204.0f, 324.0f };

    juce::String failure;
    auto user = actInEditorWindow (failure, [&] (const juce::String& window)
    {
        const auto pause = [] { juce::Thread::sleep (300 * slowdown); };
        const auto clickAt = [&] (juce::Point<float> p)
        {
            moveTo (window, p);
            xdotool ({ "click", "1" });
            pause();
        };
        const auto type = [&] (const juce::String& text)
        {
            xdotool ({ "type", "--delay", "40", text });
            pause();
        };

        juce::Thread::sleep (500 * slowdown);
        clickAt (presetField);                   // open the browser, find the preset and load it
        type ("Batch");
        clickAt (firstMatch);
        xdotool ({ "key", "Escape" });           // closes the browser
        pause();

        moveTo (window, cutoffKnob);

        for (int notch = 0; notch < 6; ++notch)
            xdotool ({ "click", "4" });

        pause();
        clickAt (presetField);                   // the browser's "Save..."
        clickAt (saveKey);
        type ("Batch 100 copy");
        xdotool ({ "key", "Return" });
        pause();

        clickAt (presetField);                   // the header's save button while the browser is open
        clickAt (saveButton);
        type ("Batch 100 second");
        xdotool ({ "key", "Return" });
        pause();
        xdotool ({ "key", "alt+F4" });            // closing the window ends the host's session
    });

    const auto run = runHost ({ bundle(), "--open-editor", "60" }, 120000);
    user.join();

    ASSERT_TRUE (failure.isEmpty()) << failure;
    ASSERT_TRUE (run.succeeded()) << run.output;

    EXPECT_EQ (original.loadFileAsString(), originalText);

    for (const auto& saved : { copy, second })
    {
        ASSERT_TRUE (saved.existsAsFile()) << saved.getFileName();
        const auto cutoff = storedValue (saved, "cutoff");
        EXPECT_GT (cutoff, 1100.0f) << saved.getFileName();   // the wheel turned the loaded preset's cutoff up
    }
}
