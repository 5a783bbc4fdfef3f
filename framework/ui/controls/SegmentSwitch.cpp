/*
 * Draws a row of labelled segments in a glass well, one of them lit. Clicks, keys and
 * accessibility presses go through setSelectedIndex, which clamps, repaints through showSelected
 * and reports to onChange. A single label works as an on/off switch whose index is 0 when lit and
 * -1 when dark. An OFF/ON pair toggles on a click anywhere, and any other row selects the segment
 * under the pointer. Return cycles, the arrows step, and labelFont shrinks a label that does not
 * fit its segment.
 */
#include "framework/ui/controls/SegmentSwitch.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/surfaces/ShadowCache.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

#include <cmath>

namespace corvel::mirel
{
namespace
{
constexpr float rowInset = 2.4f;
constexpr float segmentCorner = 2.0f;
constexpr int segmentShadowRadius = 3;
constexpr float segmentShadowAlpha = 0.7f;
constexpr float narrowestLabelScale = 0.72f;
constexpr float focusCorner = 3.5f;

const juce::Colour litTop { 0xffffffff };
const juce::Colour litMiddle { 0xffe2e2e6 };
const juce::Colour litBottom { 0xffb3b3ba };
const juce::Colour litLabel { 0xff1c1c20 };
const juce::Colour unlitLabel { 0xffc8c8d0 };
constexpr float unlitLabelAlpha = 0.8f;

/** The label font, first without tracking and then smaller (to no less than 0.72) when the label is too wide. */
juce::Font labelFont (const juce::String& label, float room)
{
    auto font = theme().skin == static_cast<int> (Skin::mirel) ? condensedFont (10.5f, 3, false)
                                                               : geistFont (11.76f, 3, false);
    auto width = std::ceil (juce::GlyphArrangement::getStringWidth (font, label));

    // Tries the tracked font first. If the label is wider than its room, the tracking is dropped,
    // then the height is scaled by room / width but not below 0.72: a 55-unit label in 50 units of
    // room gets 0.91 of the height, and a 100-unit label gets 0.72.
    if (width > room)
    {
        font.setExtraKerningFactor (0.0f);
        width = std::ceil (juce::GlyphArrangement::getStringWidth (font, label));

        if (width > room)
            font.setHeight (font.getHeight() * juce::jmax (room / width, narrowestLabelScale));
    }

    return font;
}
} // namespace

SegmentSwitch::SegmentSwitch (juce::StringArray segmentLabels, const juce::String& title)
    : labels (std::move (segmentLabels))
{
    jassert (! labels.isEmpty());

    setTitle (title);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    // A single label starts dark (-1); otherwise the first segment starts lit.
    selected = labels.size() == 1 ? -1 : 0;
}

SegmentSwitch::~SegmentSwitch() = default;

bool SegmentSwitch::isOffOnToggle() const
{
    return labels.size() == 2 && labels[0] == "OFF" && labels[1] == "ON";
}

void SegmentSwitch::showSelected (int i)
{
    if (i != selected)
    {
        selected = i;
        repaint();
    }
}

void SegmentSwitch::setSelectedIndex (int i)
{
    // A disabled switch ignores clicks, keys and accessibility presses, since all of them reach
    // the selection through here.
    if (i == selected || ! isEnabled())
        return;

    const auto n = labels.size();
    const auto lo = n == 1 ? -1 : 0;
    // Clamps to the valid range: with three labels 5 becomes 2 and -1 becomes 0; with one label
    // the range is -1 to 0.
    i = i < lo ? lo : juce::jmin (i, n - 1);
    showSelected (i);

    // Also when the clamp kept the old index: an attachment then finds nothing to change.
    if (onChange)
        onChange (selected);
}

void SegmentSwitch::toggle()
{
    // One label flips between 0 and -1; otherwise 1 goes to 0 and every other index, including 2
    // or above, goes to 1.
    if (labels.size() == 1)
        setSelectedIndex (selected == 0 ? -1 : 0);
    else
        setSelectedIndex (selected == 1 ? 0 : 1);
}

void SegmentSwitch::mouseDown (const juce::MouseEvent& e)
{
    // These two kinds toggle wherever the click lands.
    if (labels.size() == 1 || isOffOnToggle())
    {
        toggle();
        return;
    }

    const auto n = labels.size();
    // Picks the segment under the pointer: in a 90-wide switch with three labels, x 45 gives 1.5,
    // truncated to 1. jlimit keeps an x at or past either edge in range.
    const auto i = getWidth() > 0 ? static_cast<int> (e.position.x / static_cast<float> (getWidth())
                                                      * static_cast<float> (n))
                                  : 0;
    setSelectedIndex (juce::jlimit (0, n - 1, i));
}

bool SegmentSwitch::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto n = labels.size();

    if (code == juce::KeyPress::returnKey)
    {
        // Return wraps from the last segment to the first; the arrows stop at the ends.
        if (n == 1)
            toggle();
        else
            setSelectedIndex ((selected + 1) % n);

        return true;
    }

    // A single segment has nothing for the arrows to step through; returning false leaves the key
    // to other handlers.
    if (n < 2)
        return false;

    if (code == juce::KeyPress::leftKey)
    {
        setSelectedIndex (selected - 1);
        return true;
    }

    if (code == juce::KeyPress::rightKey)
    {
        setSelectedIndex (selected + 1);
        return true;
    }

    return false;
}

void SegmentSwitch::focusGained (FocusChangeType)
{
    // Repaints so that drawFocusOutline can show or remove the focus ring.
    repaint();
}

void SegmentSwitch::focusLost (FocusChangeType)
{
    repaint();
}

void SegmentSwitch::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The well is inset 1 unit on every side, and its size is never negative.
    const juce::Rectangle<float> b (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    drawGlassWell (g, b, getFinish ? getFinish() : static_cast<int> (Finish::purple));

    const auto n = labels.size();
    const auto y0 = b.getY() + rowInset, x0 = b.getX() + rowInset;
    const auto sh = juce::jmax (b.getHeight() - 2.0f * rowInset, 0.0f);
    // Segments share the inner width equally: a 98-wide switch with three labels has a well 96
    // wide, an inner width of 91.2 and segments 30.4 wide.
    const auto sw = juce::jmax ((b.getWidth() - 2.0f * rowInset) / static_cast<float> (n), 0.0f);

    for (int i = 0; i < n; ++i)
    {
        const auto x = x0 + static_cast<float> (i) * sw;
        const juce::Rectangle<float> segment (x, y0, sw, sh);
        const bool lit = i == selected;

        if (lit)
        {
            juce::Path shape;
            shape.addRoundedRectangle (segment, segmentCorner);
            // The lit segment gets a cached soft shadow 1 unit down, then a light vertical
            // gradient and a 1-unit highlight line near its top.
            drawCachedShadow (g, shape, juce::Colours::black.withAlpha (segmentShadowAlpha), segmentShadowRadius,
                              { 0, 1 }, "segment");

            juce::ColourGradient fill (litTop, 0.0f, y0, litBottom, 0.0f, y0 + sh, false);
            fill.addColour (0.55, litMiddle);
            g.setGradientFill (fill);
            g.fillPath (shape);

            g.setColour (juce::Colours::white.withAlpha (0.9f));
            g.fillRect (juce::Rectangle<float> (x + 2.0f, std::round (y0 + 0.7f), juce::jmax (sw - 4.0f, 0.0f), 1.0f));
        }

        // The label's room is the segment width less 2 units; the lit segment's label is dark, to
        // read on the light fill.
        g.setFont (labelFont (labels[i], sw - 2.0f));
        g.setColour (lit ? litLabel : unlitLabel.withAlpha (unlitLabelAlpha));
        drawFittedLine (g, labels[i], segment, juce::Justification::centred, true);
    }

    drawFocusOutline (*this, g, focusCorner);
}

std::unique_ptr<juce::AccessibilityHandler> SegmentSwitch::createAccessibilityHandler()
{
    const auto n = labels.size();

    // Up to two labels are announced as a toggle button. Pressing it flips a single label on and
    // off or swaps between the two segments, and it reads as checked when the last segment is lit.
    if (n <= 2)
        return std::make_unique<PressHandler> (
            *this, juce::AccessibilityRole::toggleButton,
            [this]
            {
                if (labels.size() == 1)
                    toggle();
                else
                    setSelectedIndex (1 - selected);
            },
            [this]
            {
                auto state = juce::AccessibleState().withCheckable();
                return selected == labels.size() - 1 ? state.withChecked() : state;
            },
            juce::AccessibilityHandler::Interfaces {});

    return std::make_unique<PressHandler> (
        *this, juce::AccessibilityRole::comboBox, [this] { setSelectedIndex ((selected + 1) % labels.size()); },
        nullptr,
        juce::AccessibilityHandler::Interfaces {
            std::make_unique<TextValue> ([this] { return selected >= 0 ? labels[selected] : juce::String(); }) });
}
} // namespace corvel::mirel
