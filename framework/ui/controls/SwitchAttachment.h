#pragma once

#include "framework/ui/controls/SegmentSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvel::mirel
{
/** Binds a SegmentSwitch to an on/off parameter. The user's selection sets the parameter as one complete gesture;
    a change of the parameter moves the switch without calling its onChange, so it never echoes back.

    Segment 1 is on (the only segment for a single-segment switch); segments from 2 on set off. Destroy it before
    its switch (declare it after the switch).
*/
class SwitchAttachment
{
public:
    /** undoManager may be null. */
    SwitchAttachment (SegmentSwitch& switchToControl, juce::RangedAudioParameter& parameter,
                      juce::UndoManager* undoManager);
    ~SwitchAttachment();

private:
    SegmentSwitch& segmentSwitch;
    juce::ParameterAttachment attachment;

    void parameterChanged (float plainValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchAttachment)
};
} // namespace corvel::mirel
