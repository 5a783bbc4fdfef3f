#pragma once

#include "framework/processor/CorvelProcessor.h"
#include "framework/state/Params.h"
#include "framework/ui/look/Theme.h"

#include "tests/support/GuiHarness.h"

namespace corvel::test
{
/** A product with one parameter of every kind the controls bind to, built on the framework's processor so that
    undo steps come from the real gesture listener.
*/
class ControlsProduct final : public CorvelProcessor
{
public:
    static inline const juce::StringArray typeNames { "Low-pass", "High-pass", "Band-pass", "Notch" };

    ControlsProduct() : CorvelProcessor (makeLayout(), "ControlsTest", {}) {}

    void prepareDsp (double, int) override {}
    void processDsp (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    juce::RangedAudioParameter& param (const char* id) { return *parameters.getParameter (id); }
    juce::AudioParameterChoice& type() { return *dynamic_cast<juce::AudioParameterChoice*> (&param ("type")); }
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    /** Sets a value the way a host would, outside any gesture, as the state the next undo step starts from. */
    void setStart (const char* id, float plainValue)
    {
        param (id).setValueNotifyingHost (param (id).convertTo0to1 (plainValue));
        parameters.copyState(); // moves the value into the state tree, where undo finds it
        undoManager.clearUndoHistory();
    }

    /** Undo steps recorded so far; undoing them all also puts every parameter back. */
    int undoAll()
    {
        int steps = 0;

        while (undoManager.undo())
            ++steps;

        return steps;
    }

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (params::frequency ("cutoff", "Cutoff", 20.0f, 20000.0f, 632.455f)); // no wheel grid
        layout.add (params::decibelAmount ("drive", "Drive", 0.0f, 24.0f, 0.0f));       // 1 dB per notch
        layout.add (params::percent ("mix", "Mix", 0.0f, 100.0f, 100.0f));              // 5 % per notch
        layout.add (params::choice ("type", "Type", typeNames, 0));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "sync", 1 }, "Sync", false));
        return layout;
    }
};

/** GUI tests in the mirel skin, restoring the default theme afterwards. */
class MirelTest : public GuiTest
{
protected:
    MirelTest()
    {
        Accent accent;
        applySkin (Skin::mirel, accent);
    }

    ~MirelTest() override
    {
        Accent accent;
        applySkin (Skin::studio, accent);
    }
};

/** A drag event: JUCE measures drag offsets from the mouse-down position the event carries. */
inline juce::MouseEvent dragEventAt (juce::Component& component, juce::Point<float> downPosition,
                                     juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                             true);
}
} // namespace corvel::test
