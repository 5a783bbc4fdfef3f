#pragma once

#include "framework/ui/chrome/CorvelEditor.h"
#include "framework/ui/controls/Knob.h"
#include "framework/ui/controls/OutputStrip.h"
#include "plugin/ui/ZephraPlates.h"
#include "plugin/ui/ZephraScreen.h"

namespace zephra
{
class ZephraProcessor;

/** The Kestrin Filter editor: the filter screen with the two control plates above it, and the
    output strip with the Output knob, inside the framework's header and footer. Adds the surface
    finish menu to the header's settings menu.
*/
class ZephraEditor final : public corvel::CorvelEditor
{
public:
    explicit ZephraEditor (ZephraProcessor&);
    ~ZephraEditor() override;

    static constexpr int baseWidth = 820, baseHeight = 620;

    ZephraScreen& getScreen() noexcept { return screen; }
    ZephraPlates& getPlates() noexcept { return plates; }
    corvel::Knob& getOutputKnob() noexcept { return outputKnob; }
    corvel::mirel::OutputStrip& getOutputStrip() noexcept { return outputStrip; }

protected:
    void layoutContent (juce::Rectangle<int> area) override;

private:
    corvel::mirel::Finish finishFromState() const;
    void addFinishItems (juce::PopupMenu&);
    void repaintAfterFinishChange();

    ZephraProcessor& zephraProcessor;
    ZephraScreen screen;
    ZephraPlates plates;
    corvel::Knob outputKnob;
    corvel::mirel::OutputStrip outputStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephraEditor)
};
} // namespace zephra
