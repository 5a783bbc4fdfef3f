#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel::mirel
{
/** A glass well divided into labelled segments of which one is lit. With the labels "OFF" and "ON" it is a
    two-state toggle that flips wherever it is clicked; a single segment toggles between lit and none.
*/
class SegmentSwitch : public juce::Component
{
public:
    /** labels must hold at least one label; title is the accessibility title. */
    SegmentSwitch (juce::StringArray segmentLabels, const juce::String& title);
    ~SegmentSwitch() override;

    /** Selects a segment (clamped; -1 is "none" for a single segment) and calls onChange, also when the clamp
        kept the old segment. Nothing when i is already selected or the switch is disabled.
    */
    void setSelectedIndex (int i);

    int getSelectedIndex() const noexcept { return selected; }
    int getNumSegments() const noexcept { return labels.size(); }

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::function<void (int)> onChange; // the selected index, after a selection by the user or setSelectedIndex
    std::function<int()> getFinish;     // finish of the well; purple when empty

private:
    friend class SwitchAttachment;

    juce::StringArray labels;
    int selected = 0;

    bool isOffOnToggle() const;
    void toggle();
    void showSelected (int i);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSwitch)
};
} // namespace corvel::mirel
