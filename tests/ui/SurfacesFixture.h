#pragma once

#include "framework/ui/surfaces/PlateScaleState.h"

#include "tests/support/GuiHarness.h"

namespace corvel::test
{
/** What an editor is to the surfaces painted inside it, without the editor: a parent holding the live-resize flag
    and the stored plate scale, which surfaces find among their parents.
*/
class ScaleHolder final : public juce::Component, public mirel::PlateScaleState
{
public:
    ScaleHolder() { setBounds (0, 0, 400, 300); }

    /** Adds a surface as a visible child; it is taken off again when the holder goes. */
    void hold (juce::Component& surface) { addAndMakeVisible (surface); }

    ~ScaleHolder() override { removeAllChildren(); }
};
} // namespace corvel::test
