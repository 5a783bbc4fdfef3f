/*
 * Gives controls shared pieces: drawing helpers for a focus halo, a raised pill that sinks as it
 * is pressed, a hover outline and an LED, plus accessibility handlers whose only action is press.
 * Drawing reads the global theme, and the instrument skin uses text or activeAccent where other
 * skins use the primary accent. Handlers report state through an optional function and fall back
 * to the library's default state.
 */
#include "framework/ui/look/ControlHelpers.h"

#include "framework/ui/look/Theme.h"

namespace corvel
{
namespace
{
constexpr float haloGap = 3.0f;
constexpr float haloThickness = 2.0f;
constexpr float pillTravel = 3.0f;
constexpr float brightFaceThreshold = 0.6f;
constexpr float pastelFaceThreshold = 0.75f;
constexpr juce::uint32 warmWhite = 0xfffff8e6;

// Builds an action set holding only press.
juce::AccessibilityActions pressActions (std::function<void()> press)
{
    return juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (press));
}

class Handler final : public juce::AccessibilityHandler
{
public:
    Handler (juce::Component& target, juce::AccessibilityRole targetRole, std::function<void()> press,
             std::function<juce::AccessibleState()> stateFunction)
        : juce::AccessibilityHandler (target, targetRole, pressActions (std::move (press))),
          state (std::move (stateFunction))
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // With no state function, the library's default state is reported.
        return state ? state() : juce::AccessibilityHandler::getCurrentState();
    }

private:
    std::function<juce::AccessibleState()> state;
};
} // namespace

void setHelpText (juce::Component& component, const juce::String& text)
{
    // Help text is stored under the "corvelHelp" property and also set as the accessibility
    // description.
    component.getProperties().set ("corvelHelp", text);
    component.setDescription (text);
}

void selectAllWithCaretAtEnd (juce::TextEditor& field)
{
    // From an empty selection at the start, a selection of everything moves the caret to its far end.
    field.setCaretPosition (0);
    field.setHighlightedRegion ({ 0, field.getTotalNumChars() });
}

void drawFocusHalo (juce::Graphics& g, juce::Rectangle<float> bounds, float corner)
{
    const auto& t = theme();
    g.setColour (isSkin (Skin::instrument) ? t.text : t.accent.primary);
    // The halo sits 3 px outside the bounds, and its corner grows by the same 3 px so the curves
    // stay concentric. Bounds of 20 x 10 give a 26 x 16 halo.
    g.drawRoundedRectangle (bounds.getX() - haloGap, bounds.getY() - haloGap,
                            juce::jmax (bounds.getWidth() + 2.0f * haloGap, 0.0f),
                            juce::jmax (bounds.getHeight() + 2.0f * haloGap, 0.0f), corner + haloGap, haloThickness);
}

std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state)
{
    return std::make_unique<Handler> (component, role, std::move (press), std::move (state));
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> rect, float corner, juce::Colour colour, float pressed)
{
    // pressed runs from 0 to 1. At 0 the face is at the top, and the darker lower part shows as a
    // 3 px side beneath it. At 1 the face has dropped 3 px and fully covers that part.
    const auto faceTop = rect.getY() + pillTravel * pressed;
    const juce::Rectangle<float> lower (rect.getX(), faceTop, rect.getWidth(),
                                        juce::jmax (rect.getBottom() + pillTravel - faceTop, 0.0f));
    const juce::Rectangle<float> face (rect.getX(), faceTop, rect.getWidth(), rect.getHeight());

    // A faint shadow is drawn 1 px below the side.
    g.setColour (juce::Colours::black.withAlpha (0.10f));
    g.fillRoundedRectangle (lower.translated (0.0f, 1.0f), corner);

    g.setColour (colour.darker (0.32f));
    g.fillRoundedRectangle (lower, corner);

    g.setColour (colour);
    g.fillRoundedRectangle (face, corner);

    // A 1 px highlight runs along the face's top edge between the corners. It is stronger on
    // bright faces, where a weak one would not show.
    g.setColour (juce::Colours::white.withAlpha (colour.getPerceivedBrightness() > brightFaceThreshold ? 0.55f : 0.22f));
    g.fillRect (juce::Rectangle<float> (rect.getX() + corner, faceTop + 1.0f,
                                        juce::jmax (rect.getWidth() - 2.0f * corner, 0.0f), 1.0f));

    g.setColour (juce::Colours::black.withAlpha (0.13f));
    g.drawRoundedRectangle (face.getX() + 0.5f, face.getY() + 0.5f, juce::jmax (face.getWidth() - 1.0f, 0.0f),
                            juce::jmax (face.getHeight() - 1.0f, 0.0f), corner, 1.0f);
}

void drawChipOutline (juce::Graphics& g, juce::Rectangle<float> rect, float corner, float amount)
{
    // Nothing is drawn when the amount is too small to see.
    if (amount <= 0.001f)
        return;

    g.setColour (juce::Colours::black.withAlpha (amount * 0.16f));
    g.drawRoundedRectangle (rect.getX() + 0.5f, rect.getY() + 0.5f, juce::jmax (rect.getWidth() - 1.0f, 0.0f),
                            juce::jmax (rect.getHeight() - 1.0f, 0.0f), corner, 1.0f);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, bool lit, juce::Colour colour)
{
    // p is the top-left corner of the 5 px dot. The 9 px glow starts 2 px further out, so both
    // share the centre.
    const auto p = centre - juce::Point<float> (2.5f, 2.5f);

    if (lit)
    {
        g.setColour (colour.withAlpha (0.35f));
        g.fillEllipse (p.x - 2.0f, p.y - 2.0f, 9.0f, 9.0f);
        g.setColour (colour);
        g.fillEllipse (p.x, p.y, 5.0f, 5.0f);
        return;
    }

    // An unlit LED is a dark dot with a faint rim.
    g.setColour (theme().textDisabled.darker (0.1f));
    g.fillEllipse (p.x, p.y, 5.0f, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.drawEllipse (p.x + 0.25f, p.y + 0.25f, 4.5f, 4.5f, 0.75f);
}

juce::Colour ledColourFor (juce::Colour fill)
{
    // A warm-white LED reads on saturated or dark faces; on pale faces it vanishes, so the accent takes over.
    if (fill.getPerceivedBrightness() < pastelFaceThreshold)
        return juce::Colour (warmWhite);

    // Pale faces take the skin's accent, as chosen for the focus halo.
    return isSkin (Skin::instrument) ? theme().activeAccent() : theme().accent.primary;
}

namespace mirel
{
// The same as the file's private Handler, except that it also passes the caller's Interfaces to
// the library handler.
PressHandler::PressHandler (juce::Component& target, juce::AccessibilityRole targetRole, std::function<void()> press,
                            std::function<juce::AccessibleState()> stateFunction, Interfaces handlerInterfaces)
    : juce::AccessibilityHandler (target, targetRole, pressActions (std::move (press)), std::move (handlerInterfaces)),
      state (std::move (stateFunction))
{
}

juce::AccessibleState PressHandler::getCurrentState() const
{
    return state ? state() : juce::AccessibilityHandler::getCurrentState();
}
} // namespace mirel
} // namespace corvel
