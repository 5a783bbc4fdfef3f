/*
 * A parameter knob. Changes from the host, undo or presets come in through the attachment's
 * callback into shownValue and the eased value, and the vblank callback eases value, hover and
 * press and repaints while they move. Every user path (drag, wheel, keys, menu, text box and
 * accessibility) sets the value through setNormalisedValue. That method clamps, applies constrain,
 * and wraps the change in its own gesture unless a drag already holds one. Text entry creates an
 * editor on demand, watched by a global mouse listener. Its dismissals are posted asynchronously
 * and tagged with a generation, so an old dismissal cannot close a newer box. resized lays out the
 * dial, caption and value rectangles per skin; showTextEntry places the box on valueBounds and
 * mouseUp returns the pointer to dialBounds.
 */
#include "framework/ui/controls/Knob.h"

#include "framework/ui/controls/CheckedPasteTextEditor.h"
#include "framework/ui/look/ClipboardText.h"
#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/look/Fonts.h"

#include <cmath>

namespace corvel
{
namespace
{
constexpr int maxTextLength = 32;
constexpr int maxNameLength = 64;
// holdsNumber accepts only trimmed text shorter than this.
constexpr int clipboardNumberLimit = 24;

constexpr int dragThreshold = 3;            // px before a click becomes a drag
// Horizontal movement counts a quarter as much as vertical, and 220 px of pure vertical drag
// covers the whole 0..1 range.
constexpr float horizontalDragWeight = 0.25f;
constexpr float dragPixelsForFullRange = 220.0f;
constexpr float fineDragScale = 0.1f;

// Key steps in normalised units: 0.02 per arrow, 0.005 with Shift, 0.1 per page key.
constexpr float smallKeyStep = 0.02f;
constexpr float fineKeyStep = 0.005f;
constexpr float pageKeyStep = 0.1f;

// These bound wheelStepFrom's retries and set how small a change still counts as no move.
constexpr int maxWheelRetries = 64;
constexpr float wheelMoveEpsilon = 0.000001f;
// Applies only when no wheelFunction is set; a wheelFunction receives the fine flag itself.
constexpr float fineWheelScale = 0.125f;

constexpr float textBoxFontSize = 13.0f;
constexpr int textBoxMaxWidth = 84;
constexpr int textBoxHeight = 20;

// Mirel layout (the one this family's products show), base-size units.
constexpr int mirelCaptionHeight = 16;
constexpr int mirelValueWidth = 58;
constexpr int mirelValueHeight = 19;
constexpr int mirelValueGap = 4;
constexpr float mirelMaxDial = 64.0f;

// Instrument and studio layouts: a caption and a value line under the dial.
constexpr float textBlockHeight = 36.0f;
// Each text line is 17 high, and the caption and value share a 36-high block.
constexpr int textLineHeight = 17;
constexpr float instrumentCaptionGap = 4.0f;

bool containsDigit (const juce::String& text)
{
    return text.containsAnyOf ("0123456789");
}

// A cheap test, not a parse: "-3.5 dB" passes, while "Hall" or a long paragraph fails.
bool holdsNumber (const juce::String& clipboardText)
{
    const auto text = clipboardText.trim();
    return text.length() < clipboardNumberLimit && containsDigit (text);
}

float instrumentMaxDial (int sizeVariant)
{
    // Size variant 0 gives 100, 2 gives 52, and any other value gives 70.
    if (sizeVariant == 0)
        return 100.0f;

    return sizeVariant == 2 ? 52.0f : 70.0f;
}
} // namespace

bool clipboardHoldsNumber()
{
    return holdsNumber (readClipboardText());
}

//==============================================================================
Knob::OutsideClickWatcher::~OutsideClickWatcher()
{
    // Removes itself only if showTextEntry registered it, so a knob that never opened a box
    // touches no listener list.
    if (registered)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void Knob::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    if (onMouseDown)
        onMouseDown (e);
}

//==============================================================================
class Knob::ValueInterface final : public juce::AccessibilityValueInterface
{
public:
    explicit ValueInterface (Knob& owner) : knob (owner) {}

    bool isReadOnly() const override { return false; }
    // The value and range are normalised 0..1 with a 0.01 step, while the string is the displayed
    // text.
    double getCurrentValue() const override { return knob.shownValue; }
    juce::String getCurrentValueAsString() const override { return knob.getValueText(); }
    // A screen reader's set is one complete gesture, like a key press.
    void setValue (double newValue) override { knob.setNormalisedValue (static_cast<float> (newValue), false); }

    // A screen reader's typed text gets the same scrutiny as the value box's.
    void setValueAsString (const juce::String& text) override { knob.setValueFromText (text); }

    AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.01 }; }

private:
    Knob& knob;
};

//==============================================================================
Knob::Knob (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager, const juce::String& knobName,
            Style knobStyle)
    : param (parameter),
      attachment (parameter, [this] (float plainValue) { parameterChanged (plainValue); }, undoManager),
      name (knobName),
      style (knobStyle),
      vblank (this, [this] (double timestamp) { advanceFrame (timestamp); })
{
    setWantsKeyboardFocus (true);
    // A click does not take keyboard focus, but Tab still reaches the knob.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (name);

    // wheelStepFrom falls back to the fixed wheelStep when this is empty.
    wheelFunction = wheel::defaultFor (param);

    // sendInitialUpdate runs parameterChanged with the current value, and the next line snaps the
    // eased value to it so the first frame does not glide from zero.
    attachment.sendInitialUpdate();
    value.current = value.target = shownValue;
}

Knob::~Knob()
{
    // A knob replaced mid-drag (the Rate knob when Sync flips) must not leave the host inside a gesture or the
    // pointer hidden and unbounded.
    endDrag();

    // Cleared first so the global watcher can no longer call into this knob while it is destroyed.
    outsideClickWatcher.onMouseDown = nullptr;
    closeTextEntry();
}

//==============================================================================
void Knob::parameterChanged (float plainValue)
{
    // The attachment hands over plain values; everything inside the knob works normalised.
    shownValue = param.convertTo0to1 (plainValue);
    value.target = shownValue;

    // While dragging the dial follows the mouse exactly; other changes glide.
    if (dragging)
        value.current = shownValue;

    repaint();
}

void Knob::advanceFrame (double timestampSeconds)
{
    // Each eased value advances by the elapsed frame time, and repainting stops once none of them
    // moves.
    const auto dt = frameDelta (lastFrameTime, timestampSeconds);
    const bool valueMoved = value.advance (dt);
    const bool hoverMoved = hover.advance (dt);
    const bool pressMoved = press.advance (dt);

    if (valueMoved || hoverMoved || pressMoved)
        repaint();
}

void Knob::setNormalisedValue (float v, bool partOfGesture)
{
    // constrain sees the proposed value and the parameter's current normalised value, and its
    // answer is clamped again.
    v = juce::jlimit (0.0f, 1.0f, v);

    if (constrain)
        v = juce::jlimit (0.0f, 1.0f, constrain (v, param.getValue()));

    const auto plain = param.convertFrom0to1 (v);

    // During a drag the caller holds the gesture open, so only the value is set.
    if (partOfGesture)
    {
        attachment.setValueAsPartOfGesture (plain);

        if (onValueChange)
            onValueChange();

        return;
    }

    // Otherwise a single change gets its own begin and end, so the host records one undoable step;
    // onValueChange runs inside it.
    attachment.beginGesture();
    attachment.setValueAsPartOfGesture (plain);

    if (onValueChange)
        onValueChange();

    attachment.endGesture();
}

// A choice needs a name match ignoring case; a bool takes a digit or its own two texts; every
// other parameter needs a digit.
bool Knob::acceptsText (const juce::String& trimmed) const
{
    // A choice's own parser answers the first choice for any unknown word, and the number parsers answer 0 for a
    // text without digits: either would set a value the user never named.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param))
    {
        for (const auto& c : choice->choices)
            if (c.equalsIgnoreCase (trimmed))
                return true;

        return false;
    }

    if (dynamic_cast<juce::AudioParameterBool*> (&param) != nullptr)
    {
        return containsDigit (trimmed) || trimmed.equalsIgnoreCase (param.getText (0.0f, maxTextLength))
               || trimmed.equalsIgnoreCase (param.getText (1.0f, maxTextLength));
    }

    return containsDigit (trimmed);
}

bool Knob::setValueFromText (const juce::String& text)
{
    auto t = text.trim();

    if (t.isEmpty() || ! isEnabled() || ! acceptsText (t))
        return false;

    // Choice names are matched without regard to case; the parameter's parser wants the name as written.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param))
        for (const auto& c : choice->choices)
            if (c.equalsIgnoreCase (t))
                t = c;

    // getValueForText returns a normalised value, which then goes through the same clamp,
    // constrain and gesture as every other change.
    setNormalisedValue (param.getValueForText (t), false);
    return true;
}

void Knob::resetToDefault()
{
    // defaultValue answers in plain units and is converted; without it the parameter's own
    // normalised default is used.
    const auto v = defaultValue ? param.convertTo0to1 (defaultValue()) : param.getDefaultValue();
    setNormalisedValue (v, false);
}

juce::String Knob::getValueText() const
{
    // An empty product text falls back to the parameter's text.
    if (valueText)
        if (auto text = valueText(); text.isNotEmpty())
            return text;

    return param.getText (shownValue, maxTextLength);
}

//==============================================================================
void Knob::mouseEnter (const juce::MouseEvent&)
{
    // Hover eases in only when enabled, while leaving always eases it out.
    if (isEnabled())
        hover.target = 1.0f;
}

void Knob::mouseExit (const juce::MouseEvent&)
{
    hover.target = 0.0f;
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // Cleared on every press, so a disabled, right, Ctrl or Alt press can never start a drag.
    armed = false;

    if (! isEnabled())
        return;

    if (e.mods.isRightButtonDown())
    {
        showMenu();
        return;
    }

    if (e.mods.isCtrlDown() || e.mods.isAltDown())
    {
        resetToDefault();
        return;
    }

    // The second press of a double-click opens the value box instead of a drag.
    armed = e.getNumberOfClicks() == 1;
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const bool shift = e.mods.isShiftDown();

    // A drag starts only after 3 px. The offset at that moment becomes the zero point, so the
    // movement within the threshold does not jump the value.
    if (armed && ! dragging)
    {
        if (e.getDistanceFromDragStart() < dragThreshold)
            return;

        dragging = true;
        dragStartOffset = e.getOffsetFromDragStart();
        dragStartValue = shownValue;
        fineMode = shift;
        press.target = 1.0f;
        attachment.beginGesture();
        // Kept so endDrag releases the same source that hid the pointer.
        dragSource = e.source;
        e.source.enableUnboundedMouseMovement (true, false);
    }

    if (! dragging)
        return;

    const auto offset = e.getOffsetFromDragStart() - dragStartOffset;
    // Up and right raise the value. With 110 px up, d = 110 and the delta is 0.5; with Shift it is
    // 0.05.
    const auto d = static_cast<float> (offset.x) * horizontalDragWeight - static_cast<float> (offset.y);
    const auto deltaFor = [d] (bool fine) { return d / dragPixelsForFullRange * (fine ? fineDragScale : 1.0f); };

    // Rebasing keeps the value where it is when Shift changes, so the dial never jumps.
    if (shift != fineMode)
    {
        fineMode = shift;
        dragStartValue = shownValue - deltaFor (fineMode);
    }

    // The sum is clamped in setNormalisedValue but dragStartValue is not, so travel past an end
    // must be undone before the value moves back.
    setNormalisedValue (dragStartValue + deltaFor (fineMode), true);
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    armed = false;

    if (! dragging)
        return;

    endDrag();

    // The hidden pointer reappears on the dial it was turning, not wherever the unbounded drag left it.
    if (isShowing())
    {
        auto mainSource = juce::Desktop::getInstance().getMainMouseSource();
        // The pointer is placed on the dial's centre before it is shown again.
        mainSource.setScreenPosition (localPointToGlobal (dialBounds.getCentre()));
        mainSource.showMouseCursor (getMouseCursor());
    }
}

void Knob::endDrag()
{
    // Returns at once when no drag is running, so the destructor, mouseUp and enablementChanged
    // can all call it.
    if (! dragging)
        return;

    dragging = false;
    press.target = 0.0f;
    attachment.endGesture();

    // Falls back to the main mouse source when no source was recorded.
    auto source = dragSource.value_or (juce::Desktop::getInstance().getMainMouseSource());
    source.enableUnboundedMouseMovement (false);
    dragSource.reset();
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double-click with the right button, Ctrl or Alt does not open the box, matching what
    // mouseDown gave those presses.
    if (isEnabled() && ! e.mods.isRightButtonDown() && ! e.mods.isCtrlDown() && ! e.mods.isAltDown())
        showTextEntry();
}

void Knob::enablementChanged()
{
    if (! isEnabled())
    {
        // Disabling mid-drag closes the host gesture and releases the pointer; an open text box is
        // closed as well.
        endDrag();
        armed = false;
        hover.target = 0.0f;
        press.target = 0.0f;
        hideTextEntry();
    }

    repaint();
}

//==============================================================================
float Knob::wheelNotchDelta() noexcept
{
#if JUCE_LINUX || JUCE_BSD
    // One notch's delta on this platform; mouseWheelMove divides each event's delta by it to count
    // notches.
    return 50.0f / 256.0f;
#else
    return 60.0f / 256.0f;
#endif
}

float Knob::wheelStepFrom (float v, int direction, bool fine) const
{
    if (! wheelFunction)
        return v + static_cast<float> (direction) * wheelStep * (fine ? fineWheelScale : 1.0f);

    const auto& range = param.getNormalisableRange();
    auto plain = param.convertFrom0to1 (v);
    auto next = v;

    // A stepped parameter may round the first step back to the same legal value: keep stepping from the new
    // plain value until the normalised value really moves.
    for (int i = 0; i < maxWheelRetries && std::abs (next - v) < wheelMoveEpsilon; ++i)
    {
        // The wheel function works in plain units, and its answer is kept inside the range.
        const auto p = juce::jlimit (range.start, range.end, wheelFunction (plain, direction, fine));

        // A function that returns the same plain value, such as at an end of the range, stops the
        // search and leaves the value unmoved.
        if (juce::exactlyEqual (p, plain))
            break;

        plain = p;
        next = param.convertTo0to1 (p);
    }

    return next;
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
{
    if (! isEnabled())
    {
        juce::Component::mouseWheelMove (e, details);
        return;
    }

    // The vertical delta is preferred; horizontal is used only when vertical is zero.
    auto delta = juce::exactlyEqual (details.deltaY, 0.0f) ? details.deltaX : details.deltaY;

    if (details.isReversed)
        delta = -delta;

    if (juce::exactlyEqual (delta, 0.0f))
        return;

    // A change of direction drops the carried fraction.
    if ((wheelRemainder > 0.0f && delta < 0.0f) || (wheelRemainder < 0.0f && delta > 0.0f))
        wheelRemainder = 0.0f;

    // Fractions carry over between events. If one notch is N, an event of 0.5N on a carry of 0.3
    // gives 0.8, no notch and a carry of 0.8; the next 0.5N gives 1.3, one notch and a carry of
    // 0.3. The int cast truncates toward zero, so negative deltas behave the same way.
    const auto t = delta / wheelNotchDelta() + wheelRemainder;
    const auto notches = static_cast<int> (t);
    wheelRemainder = t - static_cast<float> (notches);

    if (notches == 0)
        return;

    const int direction = notches > 0 ? 1 : -1;
    const bool fine = e.mods.isShiftDown();
    auto v = shownValue;

    // Each notch steps from the last result and is clamped, so many notches stop at the end of the
    // range.
    for (int i = 0; i < std::abs (notches); ++i)
        v = juce::jlimit (0.0f, 1.0f, wheelStepFrom (v, direction, fine));

    // However many notches one event carries, it is one gesture.
    if (! juce::exactlyEqual (v, shownValue))
        setNormalisedValue (v, false);
}

//==============================================================================
bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();
    // Shift makes the arrow keys fine; page, Home and End ignore it.
    const auto small = key.getModifiers().isShiftDown() ? fineKeyStep : smallKeyStep;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        setNormalisedValue (shownValue + small, false);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        setNormalisedValue (shownValue - small, false);
    else if (code == juce::KeyPress::pageUpKey)
        setNormalisedValue (shownValue + pageKeyStep, false);
    else if (code == juce::KeyPress::pageDownKey)
        setNormalisedValue (shownValue - pageKeyStep, false);
    else if (code == juce::KeyPress::homeKey)
        setNormalisedValue (0.0f, false);
    else if (code == juce::KeyPress::endKey)
        setNormalisedValue (1.0f, false);
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        resetToDefault();
    else if (code == juce::KeyPress::returnKey)
        showTextEntry();
    else
        return false;

    return true;
}

void Knob::focusGained (FocusChangeType)
{
    repaint();
}

void Knob::focusLost (FocusChangeType)
{
    repaint();
}

//==============================================================================
juce::PopupMenu Knob::createMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (param.getName (maxNameLength));
    // The reset label depends on whether the product supplies its own default.
    menu.addItem (resetItem, defaultValue ? "Reset" : "Reset to default");
    menu.addItem (enterValueItem, "Enter value...");
    menu.addSeparator();
    menu.addItem (copyValueItem, "Copy value");
    // Paste is enabled only if the clipboard held a number when the menu was built.
    menu.addItem (pasteValueItem, "Paste value", clipboardHoldsNumber());
    return menu;
}

void Knob::showMenu()
{
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                [safe = juce::Component::SafePointer<Knob> (this)] (int result)
                                {
                                    // A result of 0 means the menu was dismissed; the SafePointer
                                    // drops a choice made after the knob was deleted.
                                    if (safe != nullptr && result != 0)
                                        safe->menuItemChosen (result);
                                });
}

void Knob::menuItemChosen (int result)
{
    switch (result)
    {
        case resetItem:
            resetToDefault();
            break;
        case enterValueItem:
            showTextEntry();
            break;
        case copyValueItem:
            // The host's own text, never a product's replacement, so it pastes back into any knob.
            juce::SystemClipboard::copyTextToClipboard (param.getText (shownValue, maxTextLength));
            break;
        case pasteValueItem:
            // The clipboard may have changed while the menu was open.
            if (const auto text = readClipboardText(); holdsNumber (text))
                setValueFromText (text);
            break;
        default:
            break;
    }
}

//==============================================================================
void Knob::showTextEntry()
{
    // Only one box is open at a time, and none while disabled.
    if (! isEnabled() || textBox != nullptr)
        return;

    // Each box gets a new generation, which its callbacks and the posted dismissals check against
    // the current one.
    const auto generation = ++textBoxGeneration;

    textBox = std::make_unique<CheckedPasteTextEditor> (juce::String(), static_cast<juce::juce_wchar> (0));
    textBox->setFont (valueFont (textBoxFontSize, 2));
    textBox->setJustification (juce::Justification::centred);
    // The box opens with the parameter's own text, not valueText, so it holds something the parser
    // reads back.
    textBox->setText (param.getText (shownValue, maxTextLength), false);

    const auto width = juce::jmin (getWidth(), textBoxMaxWidth);
    // At most 84 wide and 20 high, centred on the value area.
    textBox->setBounds (valueBounds.getX() + (valueBounds.getWidth() - width) / 2,
                        valueBounds.getY() + (valueBounds.getHeight() - textBoxHeight) / 2, width, textBoxHeight);
    textBox->setTitle (name);

    // Any mouse press anywhere outside the box and its children dismisses the box.
    outsideClickWatcher.onMouseDown = [this, generation] (const juce::MouseEvent& e)
    {
        if (textBox == nullptr || generation != textBoxGeneration)
            return;

        if (e.eventComponent != textBox.get() && ! textBox->isParentOf (e.eventComponent))
            dismissTextEntry();
    };

    // Registered once and kept until closeTextEntry removes it.
    if (! outsideClickWatcher.registered)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (&outsideClickWatcher);
        outsideClickWatcher.registered = true;
    }

    // Return applies the text, and a rejected text leaves the value unchanged; either way the box
    // closes.
    textBox->onReturnKey = [this]
    {
        if (textBox != nullptr)
            setValueFromText (textBox->getText());

        dismissTextEntry();
    };
    textBox->onEscapeKey = [this] { dismissTextEntry(); };
    textBox->onFocusLost = [this] { dismissTextEntry(); };

    addAndMakeVisible (*textBox);

    // Only a box on the screen can take the keyboard focus.
    if (textBox->isShowing())
        textBox->grabKeyboardFocus();

    selectAllWithCaretAtEnd (*textBox);
    repaint();
}

void Knob::dismissTextEntry()
{
    // Never delete the box inside its own callback, and let a late dismiss of an old box leave a newer one open.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<Knob> (this), generation = textBoxGeneration]
        {
            if (safe != nullptr && safe->textBox != nullptr && safe->textBoxGeneration == generation)
                safe->hideTextEntry();
        });
}

void Knob::closeTextEntry()
{
    // The global listener comes off first, so no press reaches a half-closed box.
    if (outsideClickWatcher.registered)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (&outsideClickWatcher);
        outsideClickWatcher.registered = false;
    }

    if (textBox != nullptr)
    {
        // Deleting a focused box reports a focus loss; it must not post another dismiss.
        textBox->onReturnKey = nullptr;
        textBox->onEscapeKey = nullptr;
        textBox->onFocusLost = nullptr;
        textBox.reset();
    }
}

void Knob::hideTextEntry()
{
    closeTextEntry();
    // Keyboard focus is given away when the box closes.
    giveAwayKeyboardFocus();
    repaint();
}

//==============================================================================
void Knob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (h);

    switch (theme().skin)
    {
        case static_cast<int> (Skin::instrument):
        {
            // Example for 80 x 140 with variant 1: e = 104 and d = min(70, 104, 80) = 70. The dial
            // y is (140 - 70 - 4 - 36) / 2 = 15, the caption sits at 89 and the value at 106.
            const auto e = juce::jmax (hf - textBlockHeight, 0.0f);
            const auto d = juce::jmax (juce::jmin (instrumentMaxDial (sizeVariant), e, wf), 0.0f);
            dialBounds = { wf / 2.0f - d / 2.0f,
                           juce::jmax ((hf - d - instrumentCaptionGap - textBlockHeight) / 2.0f, 0.0f), d, d };
            const auto captionY = juce::roundToInt (dialBounds.getY() + d + instrumentCaptionGap);
            captionBounds = { 0, captionY, w, textLineHeight };
            valueBounds = { 0, captionY + textLineHeight, w, textLineHeight };
            break;
        }

        case static_cast<int> (Skin::studio):
        {
            // Example for 80 x 120: e = 84 and f = 80, giving a dial at (0, 2, 80, 80), the
            // caption at (0, 84, 80, 17) and the value at (0, 101, 80, 17).
            const auto e = juce::jmax (hf - textBlockHeight, 0.0f);
            const auto f = juce::jmin (e, wf);
            dialBounds = { (wf - f) / 2.0f, (e - f) / 2.0f, f, f };
            const auto block = juce::jmin (h, static_cast<int> (textBlockHeight));
            captionBounds = { 0, h - block, w, juce::jmin (block, textLineHeight) };
            valueBounds = { 0, captionBounds.getBottom(), w, textLineHeight };
            break;
        }

        default:
        {
            // Compact shows only the value box, covering the whole knob.
            if (compact)
            {
                dialBounds = {};
                captionBounds = {};
                valueBounds = getLocalBounds();
                break;
            }

            // Example for 70 x 110: capH = 16, rest = 94, valW = 58 and rest2 = 75, giving a value
            // box at (6, 91, 58, 19). The dial area is 71, so the dial is 64, placed at (3, 19.5).
            const auto capH = juce::jmin (h, mirelCaptionHeight);
            captionBounds = { 0, 0, w, capH };
            const auto rest = h - capH;

            const auto valW = juce::jmin (w - 4, mirelValueWidth);
            const auto valH = juce::jmin (rest, mirelValueHeight);
            const auto rest2 = rest - valH;
            // When the value's height is cut below 19, the box keeps 19 and moves up by half the
            // shortfall.
            valueBounds = { (w - valW) / 2, capH + rest2 + (valH - mirelValueHeight) / 2, valW, mirelValueHeight };

            // The dial is centred between the caption and a small gap above the value box.
            const auto area = static_cast<float> (rest2 - juce::jmin (rest2, mirelValueGap));
            const auto size = juce::jmin (area, wf, mirelMaxDial);
            dialBounds = { (wf - size) / 2.0f, static_cast<float> (capH) + (area - size) / 2.0f, size, size };
            break;
        }
    }
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    // Exposed as a slider whose menu action opens the knob's menu and whose value goes through
    // ValueInterface.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
}
} // namespace corvel
