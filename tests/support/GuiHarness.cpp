/*
 * Paints components into software images at a device scale and measures the result: coverage,
 * bounds, contrast and equality. It also builds synthetic mouse, wheel, key and accessibility
 * input, pumps the message queue, records a parameter's gestures, and hosts two parameters with
 * undo. pixelAt and the size of the image assume the same scale that paintToImage was given. Every
 * mouse helper builds its event through mouseEventAt, and a click runs enter, down, an optional
 * drag, then up. ParameterHost counts undo steps only after flush has moved pending values into
 * its tree.
 */
#include "GuiHarness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace juce::detail
{
// JUCE's own message-loop step (modal loops are disabled in this build, so runDispatchLoopUntil is missing).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace corvel::test
{
juce::Image paintToImage (juce::Component& component, float scale)
{
    // ceil covers a partly used edge pixel: a width of 15 at scale 1.5 gives 22.5, which becomes
    // 23. jmax keeps a zero-sized component from asking for an empty image.
    const auto width = juce::jmax (1, (int) std::ceil ((float) component.getWidth() * scale));
    const auto height = juce::jmax (1, (int) std::ceil ((float) component.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    juce::Graphics g (image);
    // The transform makes one component unit span `scale` image pixels, so children paint at the
    // device scale too.
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> componentPosition, float scale)
{
    // The position is scaled, then toInt drops the fractions: (10.4, 3) at 1.5 becomes (15.6,
    // 4.5), which reads pixel (15, 4).
    const auto p = (componentPosition * scale).toInt();
    return image.getPixelAt (p.x, p.y);
}

int countOpaquePixels (const juce::Image& image, juce::uint8 alphaThreshold)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() > alphaThreshold)
                ++count;

    return count;
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            // Converts the sRGB channel to linear light: values up to 0.04045 are on the straight
            // segment, and above it the 2.4 power curve applies.
            const auto v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    // The lighter colour always goes on top, so argument order does not matter. The 0.05 keeps
    // black finite: white on black gives 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

double selectedTextContrast (const juce::Image& image, juce::Rectangle<int> highlightInImage)
{
    // Clipping to the image means a rectangle wholly outside it reads no pixels and yields 1.0.
    const auto area = highlightInImage.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    if (counts.empty())
        return 1.0;

    // The most frequent ARGB value is taken as the highlight. On a tie, max_element keeps the
    // first, which is the lowest ARGB value in map order.
    const auto highlight = juce::Colour (
        std::max_element (counts.begin(), counts.end(), [] (auto& l, auto& r) { return l.second < r.second; })->first);
    // Starting at 1 matches a region of a single colour, whose only pair is the highlight against
    // itself.
    auto strongest = 1.0;

    for (const auto& [argb, count] : counts)
        strongest = juce::jmax (strongest, contrastRatio (highlight, juce::Colour (argb)));

    return strongest;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Pixels are compared as colours read through getPixelAt, so the formats may differ;
    // samePixelBytes is the stricter check.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool samePixelBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    // Only width × pixelStride bytes are compared on each line, so padding at the end of a line
    // never causes a mismatch.
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<size_t> (da.width * da.pixelStride))
            != 0)
            return false;

    return true;
}

juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::uint8 alphaThreshold)
{
    // left and top start past the far edge and right and bottom start at -1, so the first opaque
    // pixel sets all four. With no opaque pixel, right stays below left.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() > alphaThreshold)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    if (right < left)
        return {};

    // The extremes are inclusive: opaque columns 3 to 7 give a width of 5.
    return { left, top, right - left + 1, bottom - top + 1 };
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                               int clicks)
{
    // The same time and position also serve as the mouse-down time and position. The component is
    // both the event's source component and its originator.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks,
                             false);
}

namespace
{
juce::ModifierKeys withLeftButton (juce::ModifierKeys mods)
{
    // Adds the left button to the caller's modifiers, so handlers see a left-button press, drag or
    // release.
    return mods.withFlags (juce::ModifierKeys::leftButtonModifier);
}
} // namespace

void mouseEnter (juce::Component& component, juce::Point<float> position)
{
    component.mouseEnter (mouseEventAt (component, position));
}

void mouseExit (juce::Component& component, juce::Point<float> position)
{
    component.mouseExit (mouseEventAt (component, position));
}

void mouseDown (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    component.mouseDown (mouseEventAt (component, position, withLeftButton (mods)));
}

void mouseDrag (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    component.mouseDrag (mouseEventAt (component, position, withLeftButton (mods)));
}

void mouseUp (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    // JUCE reports the button that was released in the up event's modifiers.
    component.mouseUp (mouseEventAt (component, position, withLeftButton (mods)));
}

void click (juce::Component& component, juce::Point<float> down, juce::Point<float> up, juce::ModifierKeys mods)
{
    mouseEnter (component, down);
    mouseDown (component, down, mods);
    // A drag is sent only when the points differ, so a click in place reaches mouseDrag not at
    // all.
    if (up != down)
        mouseDrag (component, up, mods);
    mouseUp (component, up, mods);
}

void click (juce::Component& component, juce::ModifierKeys mods)
{
    const auto centre = component.getLocalBounds().toFloat().getCentre();
    click (component, centre, centre, mods);
}

void wheel (juce::Component& component, juce::Point<float> position, float deltaY, juce::ModifierKeys mods,
            bool reversed, bool smooth)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = smooth;
    details.isInertial = false;
    // The click count is 0 and deltaX is 0, so only a vertical scroll is delivered.
    component.mouseWheelMove (mouseEventAt (component, position, mods, 0), details);
}

bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    return component.keyPressed (key);
}

bool accessibilityPress (juce::Component& component)
{
    // Without a window the component hands out no handler, so a fresh one stands in for the screen reader's.
    if (auto* handler = component.getAccessibilityHandler())
        return handler->getActions().invoke (juce::AccessibilityActionType::press);

    // The created handler lives only for this statement; it is destroyed as soon as the action
    // returns.
    if (auto handler = component.createAccessibilityHandler())
        return handler->getActions().invoke (juce::AccessibilityActionType::press);

    return false;
}

juce::AccessibleState accessibilityState (juce::Component& component)
{
    if (auto* handler = component.getAccessibilityHandler())
        return handler->getCurrentState();

    if (auto handler = component.createAccessibilityHandler())
        return handler->getCurrentState();

    return {};
}

void pumpPendingMessages()
{
    // Each dispatched message may post more (an async update that posts a deletion), so loop until quiet.
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

void pumpMessagesFor (int milliseconds)
{
    // jmax stops a negative duration from wrapping into a huge unsigned span.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

GestureRecorder::GestureRecorder (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
{
    parameter.addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    parameter.removeListener (this);
}

int GestureRecorder::count (Kind kind) const
{
    return (int) std::count_if (events.begin(), events.end(), [kind] (const Event& e) { return e.kind == kind; });
}

bool GestureRecorder::everyChangeInsideGesture() const
{
    // `open` is set between a begin and its end. For example, begin, value, end passes; a value
    // before any begin fails; and two begins in a row fail.
    bool open = false;

    for (const auto& e : events)
    {
        if (e.kind == Kind::begin)
        {
            if (open)
                return false;
            open = true;
        }
        else if (e.kind == Kind::end)
        {
            if (! open)
                return false;
            open = false;
        }
        else if (! open)
        {
            return false;
        }
    }

    // A gesture still open at the end of the record fails, like an end without a begin.
    return ! open;
}

void GestureRecorder::parameterValueChanged (int, float newValue)
{
    events.push_back ({ Kind::value, newValue });
}

void GestureRecorder::parameterGestureChanged (int, bool gestureIsStarting)
{
    // Gesture events carry no value, so 0 fills the field.
    events.push_back ({ gestureIsStarting ? Kind::begin : Kind::end, 0.0f });
}

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeHostLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "flag", 1 }, "Flag", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    return layout;
}
} // namespace

// `undoManager` is declared before `state`, so it already exists when its address is handed to the
// tree.
ParameterHost::ParameterHost() : state (*this, &undoManager, "HOST", makeHostLayout())
{
    // Building the tree is not an edit: tests count only the steps their own actions make.
    flush();
    // The flush moves the initial values in first, so clearing the history also removes the steps
    // they would leave.
    undoManager.clearUndoHistory();
}

int ParameterHost::undoSteps()
{
    // Flushing first makes changes not yet copied into the tree count as steps.
    flush();
    return undoManager.getUndoDescriptions().size();
}
} // namespace corvel::test
