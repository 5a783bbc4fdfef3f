#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvel::test
{
/** Base fixture for editor tests: JUCE's GUI initialised for the test's lifetime. Painting into images needs no
    display; tests that open windows or read the desktop run under Xvfb.
*/
class GuiTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceGui;
};

/** The device scales every painting test covers. */
inline constexpr float paintScales[] { 1.0f, 1.5f, 2.0f };

/** Paints a component (and its children) into a transparent ARGB image at a device scale. */
juce::Image paintToImage (juce::Component& component, float scale = 1.0f);

/** The colour of one image pixel at component coordinates, for a paint done at `scale`. */
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> componentPosition, float scale = 1.0f);

/** Number of pixels whose alpha is above a threshold: a cheap measure of how much was drawn. */
int countOpaquePixels (const juce::Image& image, juce::uint8 alphaThreshold = 0);

/** The bounding box of all pixels with alpha above a threshold, in image pixels. */
juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::uint8 alphaThreshold = 0);

/** The contrast ratio of two opaque colours, from their relative luminances (1 to 21). */
double contrastRatio (juce::Colour a, juce::Colour b);

/** How well selected text reads in an image: the region's most frequent colour (the highlight) against the pixel
    that differs from it most (the glyphs' cores).
*/
double selectedTextContrast (const juce::Image& image, juce::Rectangle<int> highlightInImage);

/** Two images of the same size with the same pixels. */
bool sameImages (const juce::Image& a, const juce::Image& b);

/** Two images of the same size and format with the same bytes in every pixel (premultiplied, as stored). */
bool samePixelBytes (const juce::Image& a, const juce::Image& b);

// Synthetic input, delivered straight to the component's handlers (no window, no peer needed).

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys mods = {}, int clicks = 1);

void mouseEnter (juce::Component& component, juce::Point<float> position = {});
void mouseExit (juce::Component& component, juce::Point<float> position = {});
void mouseDown (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {});
void mouseDrag (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {});
void mouseUp (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {});

/** Enter, press and release at `down` and `up` (release outside by passing a point outside the bounds). */
void click (juce::Component& component, juce::Point<float> down, juce::Point<float> up,
            juce::ModifierKeys mods = {});
void click (juce::Component& component, juce::ModifierKeys mods = {});

void wheel (juce::Component& component, juce::Point<float> position, float deltaY, juce::ModifierKeys mods = {},
            bool reversed = false, bool smooth = false);

/** Delivers a key to the component's keyPressed; answers whether it was used. */
bool pressKey (juce::Component& component, const juce::KeyPress& key);

/** Runs the accessibility press action, as a screen reader would. Answers false when the control has none. */
bool accessibilityPress (juce::Component& component);

/** The accessibility state a screen reader would read. */
juce::AccessibleState accessibilityState (juce::Component& component);

/** Dispatches queued messages (async updates, posted deletions, menu results) until none is left. */
void pumpPendingMessages();

/** Dispatches messages for a while, for work that timers deliver; only for tests of timed behaviour itself. */
void pumpMessagesFor (int milliseconds);

/** Records a parameter's gestures and value changes in the order they arrive. */
class GestureRecorder final : private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        float value; // normalised value for Kind::value
    };

    explicit GestureRecorder (juce::AudioProcessorParameter& parameterToWatch);
    ~GestureRecorder() override;

    int count (Kind kind) const;
    int begins() const { return count (Kind::begin); }
    int ends() const { return count (Kind::end); }
    int values() const { return count (Kind::value); }

    /** True when every value change lies inside a begin/end pair and the pairs do not overlap. */
    bool everyChangeInsideGesture() const;

    void clear() { events.clear(); }

    std::vector<Event> events;

private:
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool gestureIsStarting) override;

    juce::AudioProcessorParameter& parameter;
};

/** A minimal processor that owns parameters in a value tree with an undo manager, the way products do, so
    controls can be tested without a real product.
*/
class ParameterHost final : public juce::AudioProcessor
{
public:
    /** One bool parameter "flag" and one float parameter "amount" (0..1). */
    ParameterHost();

    juce::RangedAudioParameter& flag() { return *state.getParameter ("flag"); }
    juce::RangedAudioParameter& amount() { return *state.getParameter ("amount"); }

    /** Moves pending parameter values into the state tree, where the undo manager records them. */
    void flush() { state.copyState(); }

    /** Undo steps recorded so far (after a flush). */
    int undoSteps();

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace corvel::test
