#include "EditorSession.h"
#include "MessagePump.h"

#include "HostError.h"
#include "ScreenGrab.h"

namespace corvel::host
{
namespace
{
class EditorWindow final : public juce::DocumentWindow
{
public:
    explicit EditorWindow (const juce::String& title)
        : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
    }

    void closeButtonPressed() override { closeRequested = true; }

    bool closeRequested = false;
};
}

juce::var showEditor (juce::AudioPluginInstance& plugin, double seconds, const juce::File& screenshot,
                      double scale)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        throw HostError ("no display: set DISPLAY (for example under xvfb-run) to open the editor");

    auto result = juce::var (new juce::DynamicObject());
    auto* o = result.getDynamicObject();
    o->setProperty ("hasEditor", plugin.hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.hasEditor() ? plugin.createEditorIfNeeded() : nullptr);
    o->setProperty ("opened", editor != nullptr);

    if (editor == nullptr)
        throw HostError ("the plug-in did not create an editor");

    {
        EditorWindow window (plugin.getName());
        window.setContentNonOwned (editor.get(), true);
        window.setResizable (editor->isResizable(), false);
        window.centreWithSize (window.getWidth(), window.getHeight());
        window.setVisible (true);

        // A hosted editor follows a size change only once its view is attached to the window, as
        // when a DAW's user drags the window's corner.
        if (scale > 0.0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            editor->setSize (juce::roundToInt (editor->getWidth() * scale), juce::roundToInt (editor->getHeight() * scale));
            window.centreWithSize (window.getWidth(), window.getHeight());
        }

        // The session ends when the user closes the window, so a scripted user is not held to a fixed time.
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

        while (! window.closeRequested && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        o->setProperty ("width", editor->getWidth());
        o->setProperty ("height", editor->getHeight());
        o->setProperty ("resizable", editor->isResizable());
        o->setProperty ("closedByUser", window.closeRequested);

        if (screenshot != juce::File())
        {
            auto image = grabFromScreen (*editor);
            o->setProperty ("screenshotSource", image.isValid() ? "screen" : "component");

            if (! image.isValid())
                image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

            juce::PNGImageFormat png;
            screenshot.deleteFile();
            juce::FileOutputStream stream (screenshot);

            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
                throw HostError ("cannot write the screenshot " + screenshot.getFullPathName());

            o->setProperty ("screenshot", screenshot.getFullPathName());
        }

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
