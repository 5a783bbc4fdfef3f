#include "EditorSession.h"
#include "MessagePump.h"

#include "HostError.h"
#include "LivePlayer.h"
#include "ScreenGrab.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

namespace corvel::host
{
namespace
{
/** The editor's window. It follows its editor's size, and a size the window manager gives it (the user
    dragging its corner) is offered to the editor, whose answer the window then takes, as a DAW's does: a
    plug-in that keeps its aspect is never left beside an empty strip. */
class EditorWindow final : public juce::DocumentWindow,
                           private juce::Timer
{
public:
    // The window reaches the desktop only once it has its content's size (see showEditor): a window put
    // there at JUCE's first size can hear from the window manager about that size after it has grown,
    // and it would pass the stale size on to the editor.
    explicit EditorWindow (const juce::String& title)
        : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
    {
        setUsingNativeTitleBar (true);
    }

    void closeButtonPressed() override { closeRequested = true; }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> offering (offeringSize, true);
        juce::DocumentWindow::resized();

        // The window manager's sizes arrive while JUCE answers its configure event, and a size the window
        // set itself then would reach JUCE's idea of the window but never the X server: the window takes
        // the size its editor settled on a moment later, once the event is over.
        startTimer (settleDelayMs);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (! offeringSize)
            juce::DocumentWindow::childBoundsChanged (child);
    }

    // JUCE hears of the window's mapping as its being brought to the front.
    void broughtToFront() override
    {
        juce::DocumentWindow::broughtToFront();

        if (auto announce = std::exchange (onFirstShown, nullptr))
            announce();
    }

    /** A size the window was given and the size it took after its editor's answer. */
    struct Fit
    {
        juce::Rectangle<int> from, to;
    };

    bool closeRequested = false;
    std::function<void()> onFirstShown;
    std::vector<Fit> fits; // in the order they happened

private:
    static constexpr int settleDelayMs = 50;
    static constexpr juce::uint32 refitPauseMs = 2000;

    void timerCallback() override
    {
        // While the user still drags the corner the window manager owns the size; the window settles
        // once, when the corner is let go.
        if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            return;

        stopTimer();
        auto* content = getContentComponent();

        if (content == nullptr)
            return;

        const auto offered = getBounds().withZeroOrigin();
        const auto fitted = getContentComponentBorder().addedTo (content->getBounds()).withZeroOrigin();
        const auto now = juce::Time::getMillisecondCounter();

        // A window manager that answers the fitted size with the size it gave before (it keeps the window
        // maximised, say) is let have it: fitting again would go back and forth for ever.
        if (fitted == offered || (! fits.empty() && fits.back().from == offered && now - lastFitAt < refitPauseMs))
            return;

        lastFitAt = now;
        fits.push_back ({ offered, fitted });
        setSize (fitted.getWidth(), fitted.getHeight());
    }

    bool offeringSize = false;
    juce::uint32 lastFitAt = 0;
};

/** Tells a scripted user which window to act on, so it need not search for it: the id is written to a
    temporary beside the file and renamed into place, so the file is never seen half written. */
void announceWindow (const juce::Component& window, const juce::File& file)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
    juce::TemporaryFile temporary (file);

    // Called from the message loop, so a failure is told, not thrown: the user waiting for the file sees it.
    if (! temporary.getFile().replaceWithText (id) || ! temporary.overwriteTargetFileWithTemporary())
        std::cerr << "corvel_host: error: cannot write the window id to " << file.getFullPathName() << std::endl;
}

constexpr double framesBetweenShots = 0.05;   // seconds: three frames at 60 Hz
constexpr double stillnessLimitSeconds = 10.0; // the closing screenshot waits this long at least for a still window

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (first.width * first.pixelStride);

    for (int y = 0; y < first.height; ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) != 0)
            return false;

    return true;
}

/** What the window shows once it has stopped changing: the screen is read until two readings a few
    frames apart agree, for at most `limitSeconds`. The painting happens on this (the message) thread,
    so a reading comes only when the plug-in is not in the middle of a paint; a slow machine (a
    sanitizer build beside other tests) still finishing a resize or a first paint is waited for
    instead of photographed half done. Answers a null image when the screen cannot be read. */
juce::Image grabOnceStill (juce::Component& editor, double limitSeconds, bool& still)
{
    constexpr int readingIntervalMs = 250;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limitSeconds * 1000.0;
    auto image = grabFromScreen (editor);
    still = false;

    while (image.isValid() && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (readingIntervalMs);
        auto next = grabFromScreen (editor);
        still = samePixels (image, next);
        image = std::move (next);

        if (still)
            break;
    }

    return image;
}

juce::String writeScreenshot (juce::Component& editor, juce::Image image, const juce::File& file)
{
    const juce::String source = image.isValid() ? "screen" : "component";

    if (! image.isValid())
        image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    juce::PNGImageFormat png;
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        throw HostError ("cannot write the screenshot " + file.getFullPathName());

    return source;
}

/** Writes what the window shows (or, when the screen cannot be read, the editor's own drawing)
    as a PNG; answers where the picture came from. */
juce::String saveScreenshot (juce::Component& editor, const juce::File& file)
{
    return writeScreenshot (editor, grabFromScreen (editor), file);
}
}

juce::var showEditor (juce::AudioPluginInstance& plugin, const EditorRequest& request)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        throw HostError ("no display: set DISPLAY (for example under xvfb-run) to open the editor");

    auto result = juce::var (new juce::DynamicObject());
    auto* o = result.getDynamicObject();
    // Asked once: a VST3 plug-in answers by building a view of its editor and throwing it away.
    const auto hasEditor = plugin.hasEditor();
    o->setProperty ("hasEditor", hasEditor);

    std::unique_ptr<juce::AudioProcessorEditor> editor (hasEditor ? plugin.createEditorIfNeeded() : nullptr);
    o->setProperty ("opened", editor != nullptr);

    if (editor == nullptr)
        throw HostError ("the plug-in did not create an editor");

    auto* const player = request.player;
    const auto blocksPlayed = [player] { return player != nullptr ? player->getBlocksProcessed() : 0; };

    {
        const auto openingSize = editor->getBounds();
        EditorWindow window (plugin.getName());
        window.setContentNonOwned (editor.get(), true);
        window.setResizable (editor->isResizable(), false);
        window.centreWithSize (window.getWidth(), window.getHeight());
        window.addToDesktop();

        if (request.windowIdFile != juce::File())
            window.onFirstShown = [&window, file = request.windowIdFile] { announceWindow (window, file); };

        window.setVisible (true);
        const auto blocksAtOpen = blocksPlayed();
        const auto openedAt = juce::Time::getMillisecondCounterHiRes();
        auto* const messageManager = juce::MessageManager::getInstance();

        // A hosted editor follows a size change only once its view is attached to the window, as
        // when a DAW's user drags the window's corner.
        if (request.scale > 0.0)
        {
            messageManager->runDispatchLoopUntil (200);
            editor->setSize (juce::roundToInt (openingSize.getWidth() * request.scale),
                             juce::roundToInt (openingSize.getHeight() * request.scale));
            window.centreWithSize (window.getWidth(), window.getHeight());
        }

        auto shots = request.timedScreenshots;
        std::sort (shots.begin(), shots.end(), [] (auto& a, auto& b) { return a.seconds < b.seconds; });
        auto nextShot = shots.begin();
        juce::Array<juce::var> taken;
        const auto elapsed = [openedAt] { return (juce::Time::getMillisecondCounterHiRes() - openedAt) / 1000.0; };

        // The loop runs in short slices, so the close button and the timed screenshots are
        // answered within a few milliseconds. A screenshot that a slow machine makes late is
        // still taken before the window closes (unless the user closed it).
        auto lastShotEnd = -1.0;

        while (! window.closeRequested && (elapsed() < request.seconds || nextShot != shots.end()))
        {
            // A late screenshot still lets a few frames be drawn after the one before it, so each
            // picture shows the plug-in at the transport position reported with it.
            const auto due = nextShot != shots.end()
                             && elapsed() >= std::max (nextShot->seconds, lastShotEnd + framesBetweenShots);

            if (due)
            {
                auto shot = juce::var (new juce::DynamicObject());
                auto* s = shot.getDynamicObject();
                s->setProperty ("seconds", elapsed());

                if (player != nullptr)
                {
                    s->setProperty ("ppq", player->getPpq());
                    s->setProperty ("blocks", blocksPlayed() - blocksAtOpen);
                }

                s->setProperty ("source", saveScreenshot (*editor, nextShot->file));
                s->setProperty ("file", nextShot->file.getFullPathName());
                taken.add (shot);
                ++nextShot;
                lastShotEnd = elapsed();
                continue;
            }

            const auto untilNextShot = nextShot != shots.end() ? std::max (nextShot->seconds, lastShotEnd + framesBetweenShots)
                                                               : request.seconds;
            const auto sliceMs = juce::jlimit (1, 10, (int) std::ceil ((untilNextShot - elapsed()) * 1000.0));
            messageManager->runDispatchLoopUntil (sliceMs);
        }

        o->setProperty ("width", editor->getWidth());
        o->setProperty ("height", editor->getHeight());

        // What the window gives its editor, as the X server has the window: a window that disagrees with
        // its editor shows a strip of black beside it.
        const auto windowArea = window.getContentComponentBorder().subtractedFrom (windowSizeOnScreen (window));
        o->setProperty ("windowWidth", windowArea.getWidth());
        o->setProperty ("windowHeight", windowArea.getHeight());
        juce::Array<juce::var> fits;

        for (const auto& fit : window.fits)
        {
            auto entry = juce::var (new juce::DynamicObject());
            entry.getDynamicObject()->setProperty ("offeredWidth", fit.from.getWidth());
            entry.getDynamicObject()->setProperty ("offeredHeight", fit.from.getHeight());
            entry.getDynamicObject()->setProperty ("width", fit.to.getWidth());
            entry.getDynamicObject()->setProperty ("height", fit.to.getHeight());
            fits.add (entry);
        }

        o->setProperty ("windowFits", fits);
        o->setProperty ("resizable", editor->isResizable());
        o->setProperty ("closedByUser", window.closeRequested);
        o->setProperty ("seconds", elapsed());

        if (! shots.empty())
            o->setProperty ("screenshots", taken);

        if (request.screenshot != juce::File())
        {
            // A busy message thread can answer the user's last steps and the close together: a few frames
            // are let run first, so the picture shows what those steps changed.
            if (window.closeRequested)
                messageManager->runDispatchLoopUntil (juce::roundToInt (framesBetweenShots * 1000.0));

            // While audio plays the meters never rest, so the picture is the one of this moment.
            auto still = false;
            const auto image = player != nullptr ? grabFromScreen (*editor)
                                                 : grabOnceStill (*editor, std::max (stillnessLimitSeconds, request.seconds), still);
            o->setProperty ("screenshotSource", writeScreenshot (*editor, image, request.screenshot));
            o->setProperty ("screenshot", request.screenshot.getFullPathName());

            if (player == nullptr)
                o->setProperty ("screenshotStill", still);

            o->setProperty ("screenshotSeconds", elapsed());
        }

        if (player != nullptr)
            o->setProperty ("play", player->describe (blocksPlayed() - blocksAtOpen));

        window.clearContentComponent();
    }

    // JUCE's X11 embedding answers a window configuration with a call posted to the message
    // queue that refers to the embedding component: those calls are let run before the editor
    // (and the component with it) goes.
    deliverPendingMessages();

    // The editor goes before the instance, and the loop runs once more so the plug-in's
    // deferred clean-up happens while it is still loaded.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    o->setProperty ("closed", true);

    // What the user's edits in the window left behind, as the host sees it.
    juce::Array<juce::var> values;

    for (auto* parameter : plugin.getParameters())
    {
        auto entry = juce::var (new juce::DynamicObject());
        auto* e = entry.getDynamicObject();
        e->setProperty ("name", parameter->getName (64));

        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            e->setProperty ("paramID", withId->getParameterID());

        e->setProperty ("value", parameter->getValue());
        e->setProperty ("valueText", parameter->getCurrentValueAsText());
        values.add (entry);
    }

    o->setProperty ("parameters", values);
    return result;
}
}
