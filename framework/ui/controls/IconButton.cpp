/*
 * A clickable icon that strokes its path in a rounded, theme-coloured cell, with hover, press and
 * toggled looks. Mouse-up inside the bounds, Return without modifiers and the accessibility press
 * all go through canClick, so onClick runs only when it is set, the button is active and it is
 * enabled. Hover and pressed are tracked here and cleared whenever enablement changes. paint takes
 * its colours from the theme's skin, with a separate white-on-dark branch for the instrument skin
 * on dark panels.
 */
#include "framework/ui/controls/IconButton.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Icons.h"
#include "framework/ui/look/Theme.h"

namespace corvel
{
namespace
{
constexpr float corner = 5.0f;
constexpr float iconThickness = 1.7f;
constexpr float iconInset = 0.2f;

// Like reduced, but clamps width and height at zero: a 1.5-wide rectangle reduced by 1 keeps its
// shifted origin and gets width 0, not a negative width.
juce::Rectangle<float> reducedAtLeastEmpty (juce::Rectangle<float> r, float amount)
{
    return { r.getX() + amount, r.getY() + amount, juce::jmax (r.getWidth() - 2.0f * amount, 0.0f),
             juce::jmax (r.getHeight() - 2.0f * amount, 0.0f) };
}
} // namespace

IconButton::IconButton (juce::Path iconPath, const juce::String& helpText) : icon (std::move (iconPath))
{
    corvel::setHelpText (*this, helpText);
    // "Undo: Ctrl+Z" gives the title "Undo"; a text without ":" is used whole.
    setTitle (helpText.containsChar (':') ? helpText.upToFirstOccurrenceOf (":", false, false) : helpText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

bool IconButton::canClick() const
{
    return onClick != nullptr && active && isEnabled();
}

void IconButton::mouseEnter (const juce::MouseEvent&)
{
    // A disabled button never takes the hover look.
    hover = isEnabled();
    repaint();
}

void IconButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void IconButton::mouseDown (const juce::MouseEvent&)
{
    // A disabled button never shows as pressed.
    pressed = isEnabled();
    repaint();
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();

    // The click fires on release and only inside the bounds, so dragging off before letting go
    // cancels it.
    if (getLocalBounds().contains (e.getPosition()) && canClick())
        onClick();
}

void IconButton::enablementChanged()
{
    // A change of enablement clears the hover and press looks, so no stale look remains.
    hover = false;
    pressed = false;
    repaint();
}

bool IconButton::keyPressed (const juce::KeyPress& key)
{
    // Return with any modifier is left for other handlers.
    if (key.getKeyCode() != juce::KeyPress::returnKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    // Return is consumed even when the button cannot act, so it does not fall through to the host.
    if (canClick())
        onClick();

    return true;
}

void IconButton::focusGained (FocusChangeType)
{
    repaint();
}

void IconButton::focusLost (FocusChangeType)
{
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> IconButton::createAccessibilityHandler()
{
    return pressHandler (
        *this, juce::AccessibilityRole::button,
        [this]
        {
            if (canClick())
                onClick();
        },
        {});
}

void IconButton::paint (juce::Graphics& g)
{
    const auto& t = theme();
    const bool instrument = t.skin == static_cast<int> (Skin::instrument);
    const auto r = reducedAtLeastEmpty (getLocalBounds().toFloat(), 1.0f);
    juce::Colour iconColour;

    // The dark-panel branch ignores active and toggled and draws no focus halo.
    if (instrument && onDarkPanel)
    {
        if (hover)
        {
            g.setColour (juce::Colours::white.withAlpha (pressed ? 0.22f : 0.12f));
            g.fillRoundedRectangle (r, corner);
        }

        iconColour = juce::Colours::white.withAlpha (hover ? 1.0f : 0.8f);
    }
    else
    {
        // The background shows while hovered and active, or while toggled; toggled takes the
        // accent tint even while hovered.
        if ((hover && active) || toggled)
        {
            if (instrument)
                g.setColour (toggled ? t.activeAccent().withAlpha (0.18f)
                                     : juce::Colours::black.withAlpha (pressed ? 0.12f : 0.06f));
            else
                g.setColour (toggled ? t.accent.primary.withAlpha (0.16f) : t.button.withAlpha (pressed ? 1.0f : 0.7f));

            g.fillRoundedRectangle (r, corner);
        }

        if (hasKeyboardFocus (false))
            drawFocusHalo (g, reducedAtLeastEmpty (r, 3.0f), corner);

        // Precedence: inactive greys the icon regardless of toggle, an untoggled icon brightens on
        // hover, and a toggled one takes the skin's accent.
        if (! active)
            iconColour = t.textDisabled;
        else if (! toggled)
            iconColour = hover ? t.text : t.textDim;
        else
            iconColour = instrument ? t.activeAccent() : t.accent.primary;
    }

    // The icon is inset by 20% of the height on every side: a 30-high cell leaves a 6 margin
    // around the icon.
    strokeIcon (g, icon, reducedAtLeastEmpty (r, iconInset * r.getHeight()), iconColour, iconThickness);
}
} // namespace corvel
