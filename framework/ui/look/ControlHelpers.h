#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
/** Gives a control its help line: the "corvelHelp" property that the footer shows, and the same text as its
    accessibility description.
*/
void setHelpText (juce::Component& component, const juce::String& text);

/** Selects a text field's whole text with the caret after its last character, where typing on would go, rather
    than over the first one as juce::TextEditor::selectAll leaves it.
*/
void selectAllWithCaretAtEnd (juce::TextEditor& field);

/** The keyboard-focus outline of the framework's controls, 3 px outside the control's rectangle. */
void drawFocusHalo (juce::Graphics& g, juce::Rectangle<float> bounds, float corner);

/** An accessibility handler whose only action is `press`; a given state function replaces the base state. */
std::unique_ptr<juce::AccessibilityHandler> pressHandler (juce::Component& component, juce::AccessibilityRole role,
                                                          std::function<void()> press,
                                                          std::function<juce::AccessibleState()> state);

/** Ends a transparency layer on every way out of a paint routine, when one was begun. */
class DisabledLayer
{
public:
    DisabledLayer (juce::Graphics& graphics, bool layerBegun) noexcept : g (graphics), active (layerBegun) {}
    ~DisabledLayer()
    {
        if (active)
            g.endTransparencyLayer();
    }

    DisabledLayer (const DisabledLayer&) = delete;
    DisabledLayer& operator= (const DisabledLayer&) = delete;

private:
    juce::Graphics& g;
    bool active;
};

// Raised-pill drawing of the instrument skin, shared by chips, buttons and the header.

/** A raised pill whose face sinks by up to 3 px as `pressed` goes from 0 to 1, over a darker lip. */
void drawPill (juce::Graphics& g, juce::Rectangle<float> rect, float corner, juce::Colour colour, float pressed);

/** The hover outline of a chip; nothing for an amount of 0. */
void drawChipOutline (juce::Graphics& g, juce::Rectangle<float> rect, float corner, float amount);

/** A 5 px LED with a glow when lit. */
void drawLed (juce::Graphics& g, juce::Point<float> centre, bool lit, juce::Colour colour);

/** An LED colour that stays visible on a face of the given fill. */
juce::Colour ledColourFor (juce::Colour fill);

namespace mirel
{
/** pressHandler's handler as a class, for controls that also carry value or text interfaces. */
class PressHandler : public juce::AccessibilityHandler
{
public:
    PressHandler (juce::Component& target, juce::AccessibilityRole targetRole, std::function<void()> press,
                  std::function<juce::AccessibleState()> stateFunction, Interfaces handlerInterfaces);

    juce::AccessibleState getCurrentState() const override;

private:
    std::function<juce::AccessibleState()> state;
};

/** A read-only accessibility text value. */
class TextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit TextValue (std::function<juce::String()> textFunction) : text (std::move (textFunction)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text ? text() : juce::String(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};
} // namespace mirel
} // namespace corvel
