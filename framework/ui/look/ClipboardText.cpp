// JUCE declares its X window system (its symbols for libX11, its own clipboard) only when asked to; this file is
// compiled without the precompiled JUCE headers so that the request is seen.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "framework/ui/look/ClipboardText.h"

#include "framework/files/Utf8Text.h"

#include <vector>

#if JUCE_LINUX || JUCE_BSD
 #include <poll.h>

 #include <cmath>
 #include <cstdlib>
 #include <initializer_list>
 #include <memory>

namespace juce
{
// The hidden window through which the library owns the selections for this process (its X window system
// defines it and offers no way to ask for it).
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

namespace corvel
{
std::optional<juce::String> textFromClipboardBytes (ClipboardTextType type, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (type == ClipboardTextType::utf8)
    {
        while (size > 0 && bytes[size - 1] == 0)
            --size;

        return textFromUtf8 (bytes, size);
    }

    std::vector<juce::juce_wchar> characters;
    characters.reserve (size + 1);

    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            characters.push_back (static_cast<juce::juce_wchar> (bytes[i]));

    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// A value or a name is short; a text too long to take in one read is not pasted at all rather than cut.
constexpr long maxClipboardBytes = 64 * 1024;
// How long the owner of a selection has to answer each request (the library waits 200 ms).
constexpr double answerWaitMs = 300.0;

/** A connection of its own to the X server, with a hidden window that receives what a selection's owner sends.

    Its own, so that waiting for the answer neither takes the library's events nor holds the library's lock.
*/
class SelectionReader
{
public:
    SelectionReader()
    {
        const auto* name = std::getenv ("DISPLAY");
        display = x->xOpenDisplay (name != nullptr && *name != 0 ? name : ":0.0");

        if (display == nullptr)
            return;

        window = x->xCreateWindow (display, x->xDefaultRootWindow (display), 0, 0, 1, 1, 0, 0, InputOnly, nullptr, 0,
                                   nullptr);
        property = x->xInternAtom (display, "CORVEL_CLIPBOARD", False);
        utf8String = x->xInternAtom (display, "UTF8_STRING", False);
        clipboard = x->xInternAtom (display, "CLIPBOARD", False);
    }

    ~SelectionReader()
    {
        if (display == nullptr)
            return;

        if (window != 0)
            x->xDestroyWindow (display, window);

        x->xCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr && window != 0; }
    Atom clipboardSelection() const noexcept { return clipboard; }

    /** The selection's text: empty when nobody owns it or the owner gives no text in time; nothing when the owner
        gave bytes that are not to be pasted (ill-formed, too long, of another kind). */
    std::optional<juce::String> read (Atom selection)
    {
        const auto owner = x->xGetSelectionOwner (display, selection);

        if (owner == None)
            return juce::String();

        // The library's own window answers on the message thread, which waits here: take its text directly.
        if (owner == juce::juce_messageWindowHandle)
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getLocalClipboardContent() : juce::String();
        }

        for (const auto target : { utf8String, static_cast<Atom> (XA_STRING) })
        {
            x->xConvertSelection (display, selection, target, property, window, CurrentTime);
            x->xFlush (display);

            const auto answer = waitForAnswer (selection, target);

            if (! answer.has_value())
                return juce::String();

            // The owner has no text in this form; it may have it in the next.
            if (answer->property == None)
                continue;

            return takeAnswer();
        }

        return juce::String();
    }

private:
    std::optional<XSelectionEvent> waitForAnswer (Atom selection, Atom target)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + answerWaitMs;

        for (;;)
        {
            XEvent event;

            // Reads whatever has arrived on the connection before it looks.
            while (x->xCheckTypedWindowEvent (display, window, SelectionNotify, &event))
                if (event.xselection.selection == selection && event.xselection.target == target)
                    return event.xselection;

            const auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();

            if (remaining <= 0.0)
                return std::nullopt;

            pollfd connection { x->xConnectionNumber (display), POLLIN, 0 };
            ::poll (&connection, 1, static_cast<int> (std::ceil (remaining)));
        }
    }

    std::optional<juce::String> takeAnswer()
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, bytesLeft = 0;
        unsigned char* data = nullptr;

        const auto status = x->xGetWindowProperty (display, window, property, 0, maxClipboardBytes / 4, True,
                                                   AnyPropertyType, &type, &format, &count, &bytesLeft, &data);
        const std::unique_ptr<unsigned char, void (*) (unsigned char*)> owned (
            data,
            [] (unsigned char* p)
            {
                if (p != nullptr)
                    juce::X11Symbols::getInstance()->xFree (p);
            });

        // Another kind of data (an incremental transfer announces itself as INCR) or more than is taken.
        if (status != Success || data == nullptr || format != 8 || bytesLeft != 0)
            return std::nullopt;

        if (type == utf8String)
            return textFromClipboardBytes (ClipboardTextType::utf8, data, count);

        if (type == XA_STRING)
            return textFromClipboardBytes (ClipboardTextType::latin1, data, count);

        return std::nullopt;
    }

    juce::X11Symbols* x = juce::X11Symbols::getInstance();
    ::Display* display = nullptr;
    ::Window window = 0;
    Atom property = None, utf8String = None, clipboard = None;
};
} // namespace

juce::String readClipboardText()
{
    // The library's window system loads libX11, as its own clipboard does. It sends its requests when it next
    // flushes: a copy made here a moment ago must have reached the server before the server is asked who owns
    // the selections.
    if (auto* libraryDisplay = juce::XWindowSystem::getInstance()->getDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (libraryDisplay, False);
    }

    SelectionReader reader;

    if (! reader.isOpen())
        return {};

    // CLIPBOARD (what Ctrl+C filled), then PRIMARY (the last selection), as the library reads them.
    for (const auto selection : { reader.clipboardSelection(), static_cast<Atom> (XA_PRIMARY) })
    {
        const auto text = reader.read (selection);

        // Bytes that are not to be pasted paste nothing, not the other selection's text in their place.
        if (! text.has_value())
            return {};

        if (text->isNotEmpty())
            return *text;
    }

    return {};
}
#else
juce::String readClipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}
#endif
} // namespace corvel
