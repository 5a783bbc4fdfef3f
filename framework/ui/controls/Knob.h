#pragma once

#include "framework/state/WheelSteps.h"
#include "framework/ui/look/AnimatedValue.h"
#include "framework/ui/look/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvel
{
/** True when the clipboard holds something a knob could take as a value: trimmed, shorter than 24 characters and
    holding at least one digit.
*/
bool clipboardHoldsNumber();

/** A path holding one centred circular arc; angles in radians, 0 at twelve o'clock, clockwise positive. */
juce::Path makeArcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle);

namespace mirel
{
/** The grey metal knob of the mirel kit: side, cap, grip ridge and pointer, its centre and radius snapped to
    device pixels. The value shows only as the direction of the ridge and the pointer; hover lightens the rim.
*/
void drawKnobBody (juce::Graphics& g, juce::Point<float> centre, float radius, float value, bool showScale,
                   float hover);
} // namespace mirel

/** The framework's rotary control for one host parameter.

    It changes the parameter only through a ParameterAttachment that carries the processor's undo manager: a drag
    keeps one gesture open from its start to mouse-up, and every other change (keys, wheel, reset, menu, typed or
    pasted values, accessibility) is one complete gesture and so one undo step.
*/
class Knob : public juce::Component
{
public:
    enum class Style
    {
        normal = 0,
        bipolar = 1 // the instrument and studio arcs start at the middle of the travel
    };

    /** undoManager may be null. */
    Knob (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager, const juce::String& knobName,
          Style knobStyle = Style::normal);
    ~Knob() override;

    /** The only way the knob changes its parameter; outside a gesture the change is one complete gesture. */
    void setNormalisedValue (float v, bool partOfGesture);

    /** Parses a typed or pasted value; true when a value was set. Texts that cannot name a value of the parameter
        (no digit for a number, no choice name for a choice) are refused and change nothing.
    */
    bool setValueFromText (const juce::String& text);

    /** Sets the default value (`defaultValue` when given) as one complete gesture. */
    void resetToDefault();

    /** The text for the shown value: the valueText function's answer when it has one, else the parameter's. */
    juce::String getValueText() const;

    /** Closes the value-entry box at once. */
    void hideTextEntry();

    /** The right-button menu's items, and what choosing one does; the menu callback and tests share them. */
    juce::PopupMenu createMenu() const;
    void menuItemChosen (int result);

    enum MenuItem
    {
        resetItem = 1,
        enterValueItem = 2,
        copyValueItem = 3,
        pasteValueItem = 4
    };

    /** The wheel delta JUCE reports for one notch of a standard mouse wheel on this platform: 60/256 on Windows
        (half of WHEEL_DELTA over 256), 50/256 on Linux (one X11 button 4/5 event). Dividing by the platform's own
        figure makes one physical notch one step everywhere.
    */
    static float wheelNotchDelta() noexcept;

    /** One display frame at a refresh timestamp in seconds: the VBlank callback, callable by tests. */
    void advanceFrame (double timestampSeconds);

    // Read by the faces and by tests.
    juce::RangedAudioParameter& getParameter() const noexcept { return param; }
    const juce::String& getKnobName() const noexcept { return name; }
    Style getStyle() const noexcept { return style; }
    float getShownValue() const noexcept { return shownValue; }
    const AnimatedValue& getAnimatedValue() const noexcept { return value; }
    const AnimatedValue& getHover() const noexcept { return hover; }
    const AnimatedValue& getPress() const noexcept { return press; }
    bool isDragging() const noexcept { return dragging; }
    juce::Rectangle<float> getDialBounds() const noexcept { return dialBounds; }
    juce::Rectangle<int> getCaptionBounds() const noexcept { return captionBounds; }
    juce::Rectangle<int> getValueBounds() const noexcept { return valueBounds; }
    juce::TextEditor* getTextBox() const noexcept { return textBox.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    //==============================================================================
    // Owner options; all are optional and the defaults suit a plain parameter knob.

    std::function<void()> onValueChange;                          // after every value the knob itself sets
    std::function<float (float proposed, float current)> constrain; // may replace a proposed normalised value
    std::function<juce::String()> valueText;                      // replaces the shown text when non-empty

private:
    /** Removes the value-entry box and its outside-click watcher, without touching focus or painting. */
    void closeTextEntry();
    class OutsideClickWatcher final : public juce::MouseListener
    {
    public:
        OutsideClickWatcher() = default;
        ~OutsideClickWatcher() override;

        void mouseDown (const juce::MouseEvent& e) override;

        std::function<void (const juce::MouseEvent&)> onMouseDown;
        bool registered = false;

        JUCE_DECLARE_NON_COPYABLE (OutsideClickWatcher)
    };

    class ValueInterface;

    juce::RangedAudioParameter& param;
    juce::ParameterAttachment attachment;
    juce::String name;
    Style style;

public:
    Accent accent;              // read only with useOwnAccent
    bool useOwnAccent = false;  // instrument and studio faces draw with `accent`
    bool showValue = true;      // draw the value under the dial
    bool compact = false;       // mirel skin: no dial and no caption, the whole knob is the value box
    int sizeVariant = 1;        // instrument skin: 0 large, 1 medium, 2 small

private:
    float shownValue = 0.0f;
    AnimatedValue value { 0.0f, 0.0f, 45.0f };
    AnimatedValue hover { 0.0f, 0.0f, 80.0f };
    AnimatedValue press { 0.0f, 0.0f, 60.0f };
    double lastFrameTime = 0.0;
    juce::VBlankAttachment vblank;

    bool armed = false;
    bool dragging = false;
    juce::Point<int> dragStartOffset;
    bool fineMode = false;
    float dragStartValue = 0.0f;
    std::optional<juce::MouseInputSource> dragSource;

    juce::Rectangle<float> dialBounds;
    juce::Rectangle<int> captionBounds;
    juce::Rectangle<int> valueBounds;

    std::unique_ptr<juce::TextEditor> textBox;
    juce::uint32 textBoxGeneration = 0; // names the open box to its deferred dismiss
    OutsideClickWatcher outsideClickWatcher;

public:
    std::function<float()> defaultValue;  // the reset value in real units; replaces the parameter's default
    float wheelStep = 0.04f;              // normalised step per notch when there is no wheel function
    wheel::StepFunction wheelFunction;    // the next plain value one notch away; may be empty

private:
    float wheelRemainder = 0.0f;

    void parameterChanged (float plainValue);
    void showMenu();
    void showTextEntry();
    void dismissTextEntry();
    void endDrag();
    bool acceptsText (const juce::String& trimmed) const;
    float wheelStepFrom (float v, int direction, bool fine) const;

    void drawInstrumentFace (juce::Graphics&, float angle);
    void drawStudioFace (juce::Graphics&, float angle);
    void drawValueText (juce::Graphics&, float captionSize, float valueSize);
    void paintMirel (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace corvel
