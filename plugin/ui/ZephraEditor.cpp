#include "plugin/ui/ZephraEditor.h"

#include "framework/ui/look/ControlHelpers.h"
#include "framework/ui/surfaces/Surfaces.h"
#include "framework/ui/look/Theme.h"
#include "plugin/ZephraParameters.h"
#include "plugin/ZephraProcessor.h"
#include "plugin/ui/EditorLayout.h"

namespace zephra
{
namespace
{
// Only the instrument and studio skins draw with these; the mirel skin has its own fixed accent.
const corvel::Accent productAccent { juce::Colour (0xffffd23d), juce::Colour (0xffff4d4d), juce::Colour (0xffff8a00),
                                     juce::Colour (0xffe8c391) };
} // namespace

ZephraEditor::ZephraEditor (ZephraProcessor& p)
    : corvel::CorvelEditor (p, "Zephra", productAccent, baseWidth, baseHeight),
      zephraProcessor (p),
      screen (p),
      plates (p),
      outputKnob (*p.parameters.getParameter (ids::output), &p.undoManager, "Output", corvel::Knob::Style::bipolar),
      outputStrip (p.outputMeter, { &outputKnob }, "Peak")
{
    // The plates lie over the screen; their hit test passes clicks outside the plates down to it.
    content.addAndMakeVisible (screen);
    content.addAndMakeVisible (plates);
    content.addAndMakeVisible (outputStrip);

    plates.getFinish = [this] { return finishFromState(); };
    outputStrip.getFinish = [this] { return static_cast<int> (finishFromState()); };
    plates.onPlatesPainting = [this] (float renderScale) { outputStrip.preparePlate (renderScale); };

    // The screen paints first; its backdrop takes a while, so the plates render on workers meanwhile.
    content.paintStarting = [this] (juce::Graphics& g) { plates.prepareForPaint (g); };

    corvel::setHelpText (outputKnob, "Output: level after processing");

    getHeader().addSettingsMenuItems = [this] (juce::PopupMenu& menu) { addFinishItems (menu); };

    finishSetup();
}

ZephraEditor::~ZephraEditor() = default;

corvel::mirel::Finish ZephraEditor::finishFromState() const
{
    return corvel::mirel::getFinish (zephraProcessor.parameters.state);
}

void ZephraEditor::addFinishItems (juce::PopupMenu& menu)
{
    corvel::mirel::addFinishMenu (menu, zephraProcessor.parameters.state,
                                  [safe = juce::Component::SafePointer<ZephraEditor> (this)]
                                  {
                                      if (safe != nullptr)
                                          safe->repaintAfterFinishChange();
                                  });
}

void ZephraEditor::repaintAfterFinishChange()
{
    content.repaint();
}

void ZephraEditor::layoutContent (juce::Rectangle<int> area)
{
    const auto layout = EditorLayout::forArea (area);
    outputStrip.setBounds (layout.strip);
    screen.setBounds (layout.screen);
    plates.setBounds (layout.screen);

    plates.plateBounds = layout.plates;
    plates.resized();
    plates.repaint();

    screen.setDisplayArea (layout.displayArea);
}
} // namespace zephra

//==============================================================================
// Beside the editor, so the processor's DSP files include no GUI header.
// The host does not expect an exception from here; without an editor it shows none.
juce::AudioProcessorEditor* zephra::ZephraProcessor::createEditor()
try
{
    // Set on every call, before the editor exists, so its base always opens in the mirel skin.
    corvel::forcedSkin() = corvel::Skin::mirel;
    return new ZephraEditor (*this);
}
catch (...)
{
    return nullptr;
}
