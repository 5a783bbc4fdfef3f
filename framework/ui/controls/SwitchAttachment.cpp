/*
 * Keeps a SegmentSwitch and an on/off parameter in step through a ParameterAttachment. A user
 * selection is sent as one complete gesture of 0 or 1, and each parameter change is shown through
 * showSelected rather than setSelectedIndex.
 */
#include "framework/ui/controls/SwitchAttachment.h"

namespace corvel::mirel
{
SwitchAttachment::SwitchAttachment (SegmentSwitch& switchToControl, juce::RangedAudioParameter& parameter,
                                    juce::UndoManager* undoManager)
    : segmentSwitch (switchToControl),
      attachment (parameter, [this] (float plainValue) { parameterChanged (plainValue); }, undoManager)
{
    segmentSwitch.onChange = [this] (int i)
    {
        // A single segment means on when it is lit (index 0); with more segments only index 1
        // means on.
        const bool on = segmentSwitch.getNumSegments() == 1 ? i == 0 : i == 1;
        attachment.setValueAsCompleteGesture (on ? 1.0f : 0.0f);
    };

    attachment.sendInitialUpdate();
}

SwitchAttachment::~SwitchAttachment()
{
    // The lambda captures this, so it must not fire after the attachment is gone.
    segmentSwitch.onChange = nullptr;
}

void SwitchAttachment::parameterChanged (float plainValue)
{
    const auto n = segmentSwitch.getNumSegments();
    const auto single = n == 1;
    auto s = plainValue >= 0.5f ? 1 : 0;

    if (single)
        s -= 1; // lit when on, none when off

    segmentSwitch.showSelected (juce::jlimit (single ? -1 : 0, n - 1, s));
}
} // namespace corvel::mirel
