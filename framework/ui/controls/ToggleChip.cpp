/*
 * Draws and drives an on/off chip with a label and an optional icon. It is flipped by a mouse
 * click, the Return key or an accessibility press, and each of these goes through toggle(). A
 * bound chip sends each flip to its parameter and learns its state back in the attachment
 * callback; an unbound chip sets `on` itself. A VBlankAttachment advances the hover and on
 * animations each display frame. paint picks the flat or the instrument drawing by theme skin.
 */
#include "framework/ui/controls/ToggleChip.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/look/TextDrawing.h"
#include "framework/ui/look/Theme.h"

namespace corvel
{
namespace
{
// Opacity of the layer a disabled chip is drawn into.
constexpr float disabledOpacity = 0.4f;
constexpr float iconThickness = 1.8f;
constexpr float iconGap = 4.0f;
constexpr float mirelLabelSize = 12.0f;
constexpr float studioLabelSize = 13.44f;
constexpr float instrumentLabelSize = 14.56f;
constexpr float instrumentCorner = 4.0f;

// Return with Shift, Ctrl or any other modifier is left to other handlers.
bool isPlainReturn (const juce::KeyPress& key)
{
    return key.getKeyCode() == juce::KeyPress::returnKey && ! key.getModifiers().isAnyModifierKeyDown();
}

// The label turns bold once the on animation is past halfway.
int labelWeight (float onAmount)
{
    return onAmount > 0.5f ? 2 : 1;
}

/** Splits an icon box off the left of a label area; answers the icon's box. */
juce::Rectangle<float> takeIconBox (juce::Rectangle<float>& area, float size)
{
    // The box is centred vertically. With an area 100 wide and a size of 12, the gap is 4, and 84
    // is left for the label; with an area 14 wide the gap shrinks to 2 and nothing is left.
    const juce::Rectangle<float> box (area.getX(), area.getY() + (area.getHeight() - size) * 0.5f, size, size);
    const auto gap = juce::jmin (area.getWidth() - size, iconGap);
    area = area.withTrimmedLeft (size + gap);
    return box;
}
} // namespace

// vblank calls advanceFrame on every display refresh for as long as the chip exists.
ToggleChip::ToggleChip (const juce::String& labelText, juce::RangedAudioParameter* parameter,
                        juce::UndoManager* undoManager)
    : text (labelText), vblank (this, [this] (double timestamp) { advanceFrame (timestamp); })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    // A click does not take keyboard focus, so a mouse click alone does not draw the focus halo.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (text);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value)
            {
                // Values of 0.5 and above count as on; target is set so the change animates.
                on = value >= 0.5f;
                onAmount.target = on ? 1.0f : 0.0f;
                repaint();
            },
            undoManager);
        // This runs the callback above at once with the parameter's current value, so `on` is
        // right before the snap below.
        attachment->sendInitialUpdate();

        // A bound chip opens at its end state rather than fading in.
        onAmount.current = onAmount.target = on ? 1.0f : 0.0f;
    }
}

ToggleChip::~ToggleChip() = default;

void ToggleChip::toggle()
{
    // Computed from the state before the flip, so onToggle gets the same value whether or not the
    // parameter has answered yet.
    const bool newState = ! on;

    if (attachment != nullptr)
    {
        // `on` is not set here: it follows from the attachment callback when the parameter
        // changes.
        attachment->setValueAsCompleteGesture (newState ? 1.0f : 0.0f);
    }
    else
    {
        on = newState;
        onAmount.target = on ? 1.0f : 0.0f;
        repaint();
    }

    // Called in both cases, also for a bound chip.
    if (onToggle)
        onToggle (newState);
}

void ToggleChip::advanceFrame (double timestampSeconds)
{
    // The first frame counts as 1/60 s, a backwards clock as 0, and a stall is capped at 0.1 s.
    const auto dt = frameDelta (lastFrameTime, timestampSeconds);
    // Both values are advanced before they are tested, so a moving hover never holds back the on
    // animation, and the reverse.
    const bool hoverMoved = hover.advance (dt);
    const bool onMoved = onAmount.advance (dt);

    if (hoverMoved || onMoved)
        repaint();
}

void ToggleChip::mouseEnter (const juce::MouseEvent&)
{
    // A disabled chip takes no hover highlight.
    hover.target = isEnabled() ? 1.0f : 0.0f;
}

void ToggleChip::mouseExit (const juce::MouseEvent&)
{
    hover.target = 0.0f;
}

void ToggleChip::setText (const juce::String& newText)
{
    text = newText;
    setTitle (text);
}

void ToggleChip::mouseUp (const juce::MouseEvent& e)
{
    // A press released outside the chip does nothing, so dragging off the chip cancels it.
    if (! isEnabled() || ! getLocalBounds().contains (e.getPosition()))
        return;

    // Without an onAltClick handler, an Alt-click toggles like any other click.
    if (onAltClick && e.mods.isAltDown())
    {
        onAltClick();
        return;
    }

    toggle();
}

void ToggleChip::enablementChanged()
{
    // This clears a hover that began while the chip was enabled; the dimmed look needs a repaint.
    hover.target = 0.0f;
    repaint();
}

bool ToggleChip::keyPressed (const juce::KeyPress& key)
{
    // Unhandled keys return false so they pass on to the parent.
    if (isEnabled() && isPlainReturn (key))
    {
        toggle();
        return true;
    }

    return false;
}

void ToggleChip::focusGained (FocusChangeType)
{
    // This repaints to show or hide the focus halo.
    repaint();
}

void ToggleChip::focusLost (FocusChangeType)
{
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> ToggleChip::createAccessibilityHandler()
{
    return pressHandler (
        *this, juce::AccessibilityRole::toggleButton,
        [this]
        {
            // A disabled chip must not act, whichever way it is pressed.
            if (isEnabled())
                toggle();
        },
        [this]
        {
            // It is always checkable, and checked only while on.
            const auto state = juce::AccessibleState().withCheckable();
            return on ? state.withChecked() : state;
        });
}

void ToggleChip::paint (juce::Graphics& g)
{
    // A disabled chip is drawn into a layer at 40% opacity.
    const bool dimmed = ! isEnabled();
    if (dimmed)
        g.beginTransparencyLayer (disabledOpacity);
    const DisabledLayer layer (g, dimmed);

    const auto& t = theme();
    // Inset by half a pixel so that 1 px strokes fall on pixel centres; jmax keeps sizes from
    // going negative on a tiny component.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                           juce::jmax ((float) getHeight() - 1.0f, 0.0f));
    const bool instrument = t.skin == static_cast<int> (Skin::instrument);
    // alert overrides the skin's accent with red.
    const auto onColour = alert ? t.red : (instrument ? t.activeAccent() : t.accent.primary);
    // The off face brightens toward buttonOver as hover rises.
    const auto base = t.button.interpolatedWith (t.buttonOver, hover.current);

    if (instrument)
        paintInstrument (g, r, onColour, base);
    else
        paintFlat (g, r, onColour, base);
}

void ToggleChip::paintFlat (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour onColour, juce::Colour base)
{
    const auto& t = theme();
    // A corner of half the height gives fully round ends.
    const auto corner = r.getHeight() * 0.5f;
    const auto amount = onAmount.current;

    g.setColour (base);
    g.fillRoundedRectangle (r, corner);

    auto outlineColour = t.outline;
    // The tint and accent outline are skipped while the on amount is negligible. When fully on,
    // the tint is 16% and the outline 55% of onColour.
    if (amount > 0.001f)
    {
        g.setColour (onColour.withAlpha (amount * 0.16f));
        g.fillRoundedRectangle (r, corner);
        outlineColour = onColour.withAlpha (amount * 0.55f);
    }

    g.setColour (outlineColour);
    g.drawRoundedRectangle (r, corner, 1.0f);

    if (hasKeyboardFocus (false))
        drawFocusHalo (g, r, corner);

    auto area = juce::Rectangle<float> (r.getX() + 10.0f, r.getY(), juce::jmax (r.getWidth() - 20.0f, 0.0f),
                                        r.getHeight());
    // Dim text moves halfway to full text on hover, then toward the brightened on colour as the
    // chip turns on.
    const auto labelColour = t.textDim.interpolatedWith (t.text, hover.current * 0.5f)
                                 .interpolatedWith (onColour.brighter (0.2f), amount);

    if (hasIcon)
        strokeIcon (g, icon, takeIconBox (area, juce::jmin (area.getWidth(), r.getHeight() * 0.62f)), labelColour,
                    iconThickness);

    // The label stays at 10 px from each end, and zero width is the floor.
    const auto weight = labelWeight (amount);
    g.setFont (t.skin == static_cast<int> (Skin::mirel) ? interFont (mirelLabelSize, weight)
                                                         : geistFont (studioLabelSize, weight, false));
    g.setColour (labelColour);
    drawFittedLine (g, toLabelCase (text), area,
                    hasIcon ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

void ToggleChip::paintInstrument (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour onColour,
                                  juce::Colour base)
{
    const auto& t = theme();
    const auto amount = onAmount.current;
    // The pill is inset 1 px and made 3 px shorter, because drawPill draws its side up to 3 px
    // below it. A 30 px tall chip has r 29 px tall and a pill 24 px tall.
    const juce::Rectangle<float> pill (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (r.getWidth() - 2.0f, 0.0f),
                                       juce::jmax (juce::jmax (r.getHeight() - 2.0f, 0.0f) - 3.0f, 0.0f));
    const auto face = base.interpolatedWith (onColour, amount);
    // The pill sinks at most 0.7 of its travel, so a fully on chip sits 2.1 px lower.
    const auto pressed = amount * 0.7f;

    drawPill (g, pill, instrumentCorner, face, pressed);

    // Outline, LED, halo and label follow the face down by the same 3 px per unit of travel that
    // drawPill uses.
    const auto q = pill.translated (0.0f, pressed * 3.0f);
    // The hover outline shows only as far as the chip is off.
    drawChipOutline (g, q, instrumentCorner, (1.0f - amount) * hover.current);
    // The LED sits 8.5 px in from the face's top-right corner and lights once the chip is more
    // than half on.
    drawLed (g, { q.getRight() - 8.5f, q.getY() + 8.5f }, amount > 0.5f, ledColourFor (face));

    if (hasKeyboardFocus (false))
        drawFocusHalo (g, q, instrumentCorner);

    // 11 px padding at each end and 8 px more on the right, clear of the LED.
    auto area = juce::Rectangle<float> (q.getX() + 11.0f, q.getY(),
                                        juce::jmax (juce::jmax (q.getWidth() - 22.0f, 0.0f) - 8.0f, 0.0f),
                                        q.getHeight());

    if (hasIcon)
        strokeIcon (g, icon, takeIconBox (area, juce::jmin (area.getWidth(), q.getHeight() * 0.55f)), t.text,
                    iconThickness);

    g.setColour (t.text);
    g.setFont (geistFont (instrumentLabelSize, labelWeight (amount), false));
    drawFittedText (g, toLabelCase (text), area.toNearestInt(),
                    hasIcon ? juce::Justification::centredLeft : juce::Justification::centred, 1, 0.85f);
}
} // namespace corvel
