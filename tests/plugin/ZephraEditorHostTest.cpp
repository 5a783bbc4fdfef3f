// The editor as a host opens it: through the built bundle, in a real window under X, driven with
// xdotool. Skipped without a display.

#include "EditorProbes.h"
#include "ScreenPixels.h"
#include "plugin/ZephraProcessor.h"
#include "plugin/ui/ScreenModel.h"
#include "support/Artefacts.h"
#include "support/DisplayLock.h"
#include "support/HostRunner.h"
#include "support/PrivateDisplay.h"
#include "support/TemporaryHome.h"
#include "support/XdoTool.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
using corvel::test::runHost;
using corvel::test::closeWindowAsUser;
using corvel::test::xdotool;
using corvel::test::xy;

juce::String bundle() { return KESTRIN_BUNDLE; }

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

juce::var parameterNamed (const juce::var& report, const juce::String& name)
{
    if (auto* list = report.getProperty ("editor", {}).getProperty ("parameters", {}).getArray())
        for (auto& p : *list)
            if (p.getProperty ("name", {}).toString() == name)
                return p;

    return {};
}


void moveMouse (const juce::String& window, juce::Point<float> p)
{
    xdotool (juce::StringArray::fromTokens ("mousemove --window " + window + " " + xy (p), false));
    juce::Thread::sleep (60);
}

/** Presses the left button at `from`, drags to `to` in even steps and lets go there. */
void dragMouse (const juce::String& window, juce::Point<float> from, juce::Point<float> to, int steps)
{
    moveMouse (window, from);
    xdotool ({ "mousedown", "1" });
    juce::Thread::sleep (60);

    for (int step = 1; step <= steps; ++step)
        moveMouse (window, from + (to - from) * ((float) step / (float) steps));

    xdotool ({ "mouseup", "1" });
}

/** The user, in a thread of its own while the host runs: waits for the editor's window, then acts on it. */
class EditorUser
{
public:
    explicit EditorUser (std::function<void (const juce::String& window)> act)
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

    /** Waits until the user is done; answers what went wrong, empty when nothing did. */
    juce::String finish()
    {
        thread.join();
        return failure;
    }

private:
    juce::String failure;
    std::thread thread;
};

/** How many times slower than the release build the editor answers: a scripted user waits that much longer
    between steps, or a sanitizer build would still be busy with one step when the next arrives. */
constexpr int slowdown =
   #if defined(__SANITIZE_ADDRESS__)
    3;
   #else
    1;
   #endif

/** The steps of a user who acts blind: each one waits long enough for a busy machine (CTest runs other tests beside
    this one) to have answered the one before. */
struct BlindUser
{
    juce::String window;

    void pause() const { juce::Thread::sleep (700 * slowdown); }

    void clickAt (juce::Point<float> p) const
    {
        moveMouse (window, p);
        xdotool ({ "click", "1" });
        pause();
    }

    void type (const juce::String& text) const
    {
        xdotool ({ "type", "--delay", "40", text });
        pause();
    }

    /** A save is seen on disk before the next step, which a busy machine would otherwise overtake. */
    void waitForFile (const juce::File& file) const
    {
        for (int waited = 0; ! file.existsAsFile() && waited < 10000 * slowdown; waited += 100)
            juce::Thread::sleep (100);

        pause();
    }
};

// In the editor at its base size: the preset field, the header's save button and the Cutoff knob; under the field
// the browser with its search box, the list from y = 98 (28 px rows) and the keys at y = 440..468, "Save..." the
// fourth of five.
constexpr juce::Point<float> presetFieldSpot { 396.0f, 25.0f }, firstMatchSpot { 300.0f, 140.0f },
                             saveKeySpot { 486.0f, 454.0f }, saveButtonSpot { 561.0f, 25.0f },
                             cutoffKnobSpot { 204.0f, 324.0f };

/** Loads the user preset that a search for `name` finds first, through the browser, and closes it. */
void loadThroughTheBrowser (const BlindUser& user, const juce::String& name)
{
    user.clickAt (presetFieldSpot);
    user.type (name);
    user.clickAt (firstMatchSpot);
    xdotool ({ "key", "Escape" });
    user.pause();
}

/** Turns the Cutoff knob up by six wheel notches. */
void turnCutoffUp (const BlindUser& user)
{
    moveMouse (user.window, cutoffKnobSpot);

    for (int notch = 0; notch < 6; ++notch)
        xdotool ({ "click", "4" });

    user.pause();
}

/** Saves a user preset with the cutoff at 1 kHz, as an earlier session would have; answers its file, none when the
    save failed. Needs a GUI initialiser and a temporary home. */
juce::File saveUserPresetAtOneKilohertz (const juce::String& name)
{
    zephra::ZephraProcessor processor;
    auto& cutoff = *processor.parameters.getParameter ("cutoff");
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (1000.0f));

    if (! processor.presetManager.saveUserPreset (name, {}))
        return {};

    return processor.presetManager.getUserPresetFolder().getChildFile (name + ".corvelpreset");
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

/** Waits until a window no longer shows; answers whether it went within the given time. */
bool waitUntilGone (const juce::String& window, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 50)
    {
        // The editor's own window always shows, so an empty list is a failed search, not a gone menu.
        if (const auto windows = visibleWindows(); windows[0].isNotEmpty() && ! windows.contains (window))
            return true;

        juce::Thread::sleep (50);
    }

    return false;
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

    EditorUser user ([&] (const juce::String& window)
    {
        juce::Thread::sleep (500);   // let the first frames run, so the screen knows its bead
        moveMouse (window, bead + juce::Point<float> (0.0f, 1.0f));
        dragMouse (window, bead, bead + juce::Point<float> (227.33f, 0.0f), 10);
        juce::Thread::sleep (100);

        // Leave a menu open when the host closes the window: the Cutoff knob's right-button menu.
        moveMouse (window, { 204.0f, 52.0f + 222.0f + 50.0f });
        xdotool ({ "click", "3" });
    });

    const auto run = runHost ({ bundle(), "--set-text", "Cutoff=1000 Hz", "--open-editor", "4" }, 60000);
    const auto failure = user.finish();

    ASSERT_TRUE (failure.isEmpty()) << failure << "\nthe host said: " << run.output;
    ASSERT_TRUE (run.succeeded()) << run.output;
    EXPECT_TRUE ((bool) run.json.getProperty ("editor", {}).getProperty ("closed", false));

    const auto cutoff = parameterNamed (run.json, "Cutoff");
    ASSERT_TRUE (cutoff.isObject()) << run.output;
    const auto text = cutoff.getProperty ("valueText", {}).toString();
    EXPECT_TRUE (text.endsWith ("kHz")) << text;
    EXPECT_NEAR (text.getFloatValue(), 10.0f, 0.6f) << text;
}

// The engine ran at 500 Hz, then the host bypassed it while the audio goes on: the engine no longer runs,
// and the curve must follow the Cutoff knob the user turns, not stay where the audio last had it.
TEST (EditorInHost, WhileBypassedTheCurveFollowsTheCutoffKnob)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kestrin-bypass-" + juce::Uuid().toString());
    folder.createDirectory();
    const auto png = folder.getChildFile ("turned.png");

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    EditorUser user ([] (const juce::String& window)
    {
        // Up on the Cutoff knob's dial (its plate starts at y 256 in the editor, the dial 70 px lower), once a
        // busy machine has had time to show the editor whole.
        juce::Thread::sleep (1500 * slowdown);
        const juce::Point<float> dial { 204.0f, 330.0f };
        dragMouse (window, dial, dial - juce::Point<float> (0.0f, 120.0f), 10);

        // The host takes its picture when the window closes: a few frames after the turn, however long a
        // busy machine took for it.
        juce::Thread::sleep (700 * slowdown);
        closeWindowAsUser (window);
    });

    // Half a second of audio through the filter, then the host's bypass, which stays on while the editor
    // is open and the signal plays on.
    const auto run = runHost ({ bundle(), "--set-text", "Type=LP 12", "--set-text", "Cutoff=500 Hz", "--signal",
                                "silence", "--seconds", "1", "--automate", "Bypass@24064=1", "--play",
                                "--open-editor", "60", "--screenshot", png.getFullPathName() },
                              120000);
    const auto failure = user.finish();

    ASSERT_TRUE (failure.isEmpty()) << failure << "\nthe host said: " << run.output;
    ASSERT_TRUE (run.succeeded()) << run.output;
    EXPECT_EQ (parameterNamed (run.json, "Bypass").getProperty ("valueText", {}).toString(), "On");
    const auto play = run.json.getProperty ("editor", {}).getProperty ("play", {});
    EXPECT_GT ((int) play.getProperty ("blocksWhileOpen", 0), 0) << "the signal played on";

    // The cutoff the knob was turned to, from its normalised value (20 Hz to 20 kHz, logarithmic).
    const auto value = (float) (double) parameterNamed (run.json, "Cutoff").getProperty ("value", 0.0);
    const auto cutoff = 20.0f * std::pow (1000.0f, value);
    ASSERT_GT (cutoff, 2000.0f) << "the knob was not turned far enough to tell the curves apart";

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid()) << png.getFullPathName();

    // Where the two curves part: an octave below the new cutoff, the old one is far down its slope.
    zephra::ScreenSnapshot snapshot;
    snapshot.type = 1;
    snapshot.cutoff = cutoff;
    snapshot.mix = 100.0f;
    snapshot.sampleRate = 48000.0;
    const zephra::ScreenModel model { snapshot, 682.0f, 180.0f };
    const auto hz = cutoff / 2.0f;
    const auto x = model.xForFrequency (hz);
    const auto yNew = model.yForLevel (model.responseDbAt (hz, cutoff));
    const auto yOld = model.yForLevel (model.responseDbAt (hz, 500.0f));
    ASSERT_GT (yOld - yNew, 20.0f);

    const juce::Point<int> display { 22, 62 };   // the display's origin in the editor at its base size
    const auto around = [&] (float y)
    { return juce::Rectangle<int> (juce::roundToInt (x) - 2, juce::roundToInt (y) - 4, 5, 9) + display; };

    EXPECT_GT (zephra::test::brightPixelsIn (image, around (yNew)), 3) << "the curve at the knob's cutoff";
    EXPECT_EQ (zephra::test::brightPixelsIn (image, around (yOld)), 0) << "no curve at the last audio's cutoff";

    if (! ::testing::Test::HasFailure())
        folder.deleteRecursively();
    else
        ADD_FAILURE() << "the editor as it closed: " << png.getFullPathName();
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
        // The host's resize settles after the window has shown: a sanitizer build needs longer for it.
        const auto run = runHost ({ bundle(), "--editor-scale", c.scale, "--open-editor", juce::String (slowdown),
                                    "--screenshot", png.getFullPathName() });
        ASSERT_TRUE (run.succeeded()) << run.output;

        const auto editor = run.json.getProperty ("editor", {});
        EXPECT_EQ ((int) editor.getProperty ("width", 0), c.width);
        EXPECT_EQ ((int) editor.getProperty ("height", 0), c.height);
        EXPECT_EQ (editor.getProperty ("screenshotSource", {}).toString(), "screen");
        EXPECT_TRUE ((bool) editor.getProperty ("screenshotStill", false)) << "an idle editor keeps repainting";

        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid()) << png.getFullPathName();
        ASSERT_EQ (image.getWidth(), c.width);
        zephra::test::expectLayoutProbes (image, (float) c.width / 820.0f);
    }
}

TEST (EditorInHost, SavingACopyFromTheBrowserTakesTheTypedNameAndLeavesTheLoadedPresetAlone)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    const corvel::test::ScopedTemporaryHome home ("save-copy-home");
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto original = saveUserPresetAtOneKilohertz ("Batch 100");
    ASSERT_TRUE (original.existsAsFile());
    const auto copy = original.getSiblingFile ("Batch 100 copy.corvelpreset");
    const auto second = original.getSiblingFile ("Batch 100 second.corvelpreset");
    const auto originalText = original.loadFileAsString();
    ASSERT_NEAR (storedValue (original, "cutoff"), 1000.0f, 0.5f);

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    EditorUser user ([&] (const juce::String& window)
    {
        const BlindUser steps { window };
        juce::Thread::sleep (1500 * slowdown);
        loadThroughTheBrowser (steps, "Batch");
        turnCutoffUp (steps);

        steps.clickAt (presetFieldSpot);         // the browser's "Save..."
        steps.clickAt (saveKeySpot);
        steps.type ("Batch 100 copy");
        xdotool ({ "key", "Return" });
        steps.waitForFile (copy);

        steps.clickAt (presetFieldSpot);         // the header's save button while the browser is open
        steps.clickAt (saveButtonSpot);
        steps.type ("Batch 100 second");
        xdotool ({ "key", "Return" });
        steps.waitForFile (second);
        xdotool ({ "key", "alt+F4" });            // closing the window ends the host's session
    });

    const auto run = runHost ({ bundle(), "--open-editor", "60" }, 120000);
    const auto failure = user.finish();
    ASSERT_TRUE (failure.isEmpty()) << failure << "\nthe host said: " << run.output;
    ASSERT_TRUE (run.succeeded()) << run.output;

    EXPECT_EQ (original.loadFileAsString(), originalText);

    for (const auto& saved : { copy, second })
    {
        ASSERT_TRUE (saved.existsAsFile()) << saved.getFileName();
        const auto cutoff = storedValue (saved, "cutoff");
        EXPECT_GT (cutoff, 1100.0f) << saved.getFileName();   // the wheel turned the loaded preset's cutoff up
    }
}

// A value box with unconfirmed typing holds the keyboard focus when the header's save button is clicked: the
// prompt's field must take it, so the typed name is the one saved and the loaded preset is left alone.
TEST (EditorInHost, SavingWhileAKnobsValueBoxHoldsTypingTakesTheNameTypedIntoThePrompt)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    const corvel::test::ScopedTemporaryHome home ("save-after-box-home");
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto first = saveUserPresetAtOneKilohertz ("First");
    ASSERT_TRUE (first.existsAsFile());
    const auto firstText = first.loadFileAsString();
    const auto saved = first.getSiblingFile ("After box.corvelpreset");

    const corvel::test::ScopedDisplayLock displayLock;
    ASSERT_TRUE (displayLock.isHeld());

    EditorUser user ([&] (const juce::String& window)
    {
        const BlindUser steps { window };
        juce::Thread::sleep (1500 * slowdown);
        loadThroughTheBrowser (steps, "First");
        turnCutoffUp (steps);

        xdotool ({ "click", "--repeat", "2", "--delay", "80", "1" });   // opens the knob's value box
        steps.pause();
        steps.type ("3000");                                              // and leaves it unconfirmed
        steps.clickAt (saveButtonSpot);
        steps.type ("After box");
        xdotool ({ "key", "Return" });
        steps.waitForFile (saved);
        xdotool ({ "key", "alt+F4" });
    });

    const auto run = runHost ({ bundle(), "--open-editor", "60" }, 120000);
    const auto failure = user.finish();
    ASSERT_TRUE (failure.isEmpty()) << failure << "\nthe host said: " << run.output;
    ASSERT_TRUE (run.succeeded()) << run.output;

    EXPECT_EQ (first.loadFileAsString(), firstText) << "the loaded preset was overwritten";
    ASSERT_TRUE (saved.existsAsFile()) << "nothing was saved under the typed name";

    // The wheel's value: the box closed on losing the focus without taking its unconfirmed 3000.
    const auto cutoff = storedValue (saved, "cutoff");
    EXPECT_GT (cutoff, 1100.0f);
    EXPECT_GT (std::abs (cutoff - 3000.0f), 10.0f);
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
    // The window is closed once the menu has gone, and the host takes its picture then: a busy machine
    // makes the steps slow, and a picture taken at a fixed time could show the menu still open.
    juce::String failure;
    const auto chooseSquare = [&failure] (const juce::String& window)
    {
        // A slow start (a sanitizer build on a busy machine) can miss the first click: the dropdown is clicked
        // until its menu shows.
        juce::String menu;

        for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
        {
            juce::Thread::sleep (500);
            const auto before = visibleWindows();
            moveMouse (window, { 88.0f, 473.0f });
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

        // A menu takes no click in its first quarter of a second, and a busy sanitizer build can let the first
        // click pass before the item under the pointer is highlighted: the item is clicked until the menu goes.
        juce::Thread::sleep (400 * slowdown);
        bool closed = false;

        for (int attempt = 0; attempt < 3 && ! closed; ++attempt)
        {
            moveMouse (window, { 88.0f, 620.0f });
            juce::Thread::sleep (150 * slowdown);
            xdotool ({ "click", "1" });
            closed = waitUntilGone (menu, 4000 * slowdown);
        }

        if (! closed)
            failure = "the LFO Shape menu did not close";
    };

    const auto png = folder.getChildFile ("menu-closed.png");
    EditorUser user ([&chooseSquare] (const juce::String& window)
    {
        chooseSquare (window);
        juce::Thread::sleep (300 * slowdown);
        closeWindowAsUser (window);
    });
    const auto run = runHost ({ bundle(), "--open-editor", "100", "--screenshot", png.getFullPathName() }, 150000);
    const auto noWindow = user.finish();

    ASSERT_TRUE (noWindow.isEmpty()) << noWindow << "\nthe host said: " << run.output;
    ASSERT_TRUE (failure.isEmpty()) << failure;
    ASSERT_TRUE (run.succeeded()) << run.output;
    ASSERT_EQ (parameterNamed (run.json, "LFO Shape").getProperty ("valueText", {}).toString(), "Square") << run.output;
    ASSERT_TRUE ((bool) run.json.getProperty ("editor", {}).getProperty ("closedByUser", false)) << run.output;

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

namespace
{
/** Pixels of `box` whose colour differs clearly between two pictures of the editor. */
int changedPixelsIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> box)
{
    int count = 0;

    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto difference = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                                    + std::abs (p.getBlue() - q.getBlue());
            count += difference > 60 ? 1 : 0;
        }

    return count;
}
} // namespace

// A fresh instance, the compare started with Alt-click on Bypass, then a plain click on Bypass, which ends it with
// bypass off as the user had it: nothing is left to undo, so a click on Undo changes nothing. The window manager of
// the shared test display takes Alt-clicks for itself, so this one runs on a display of its own.
TEST (EditorInHost, APlainClickEndingTheCompareLeavesNothingToUndo)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs an X display with a window manager";

    const corvel::test::PrivateDisplay display;
    ASSERT_TRUE (display.failure().isEmpty()) << display.failure();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kestrin-compare-" + juce::Uuid().toString());
    folder.createDirectory();
    const auto during = folder.getChildFile ("during.png"), after = folder.getChildFile ("after.png");

    // In the editor at its base size: the footer's chips 22 px high at y = 594, Bypass against the right margin,
    // Delta and Match to its left with 8 px gaps; the header's Undo button right of the preset group.
    const juce::Rectangle<int> bypassChip { 716, 594, 96, 22 }, matchChip { 512, 594, 104, 22 };
    const juce::Point<float> undoSpot { 610.0f, 25.0f };
    const auto duringSeconds = 5 * slowdown;

    EditorUser user ([&] (const juce::String& window)
    {
        const BlindUser steps { window };
        juce::Thread::sleep (1500 * slowdown);
        moveMouse (window, bypassChip.getCentre().toFloat());
        xdotool ({ "keydown", "Alt_L", "click", "1", "keyup", "Alt_L" });

        // The host photographs the compare; then the plain click and the Undo.
        steps.waitForFile (during);
        steps.clickAt (bypassChip.getCentre().toFloat());
        steps.clickAt (undoSpot);
        closeWindowAsUser (window);
    });

    const auto run = runHost ({ bundle(), "--open-editor", "60", "--screenshot-at",
                                juce::String (duringSeconds) + "=" + during.getFullPathName(), "--screenshot",
                                after.getFullPathName() },
                              120000);
    const auto failure = user.finish();
    ASSERT_TRUE (failure.isEmpty()) << failure << "\nthe host said: " << run.output;
    ASSERT_TRUE (run.succeeded()) << run.output;

    const auto duringImage = juce::ImageFileFormat::loadFrom (during);
    const auto afterImage = juce::ImageFileFormat::loadFrom (after);
    ASSERT_TRUE (duringImage.isValid() && afterImage.isValid()) << folder.getFullPathName();

    // The compare ran: the Match it forces on was lit, and is not once it ended (the user never touched Match).
    const auto matchArea = matchChip.getWidth() * matchChip.getHeight();
    ASSERT_GT (changedPixelsIn (duringImage, afterImage, matchChip), matchArea / 10)
        << "the Alt-click reached the editor";

    EXPECT_EQ (parameterNamed (run.json, "Bypass").getProperty ("valueText", {}).toString(), "Off")
        << "the Undo found a step that only the compare made";

    if (! ::testing::Test::HasFailure())
        folder.deleteRecursively();
    else
        ADD_FAILURE() << "the editor during and after the compare: " << folder.getFullPathName();
}
