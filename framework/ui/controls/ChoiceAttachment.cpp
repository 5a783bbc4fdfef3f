#include "framework/ui/controls/ChoiceAttachment.h"

#include "framework/ui/look/ControlHelpers.h"

namespace corvel::mirel
{
namespace
{
constexpr int maxTitleLength = 32;
} // namespace

ChoiceAttachment::ChoiceAttachment (GlassDropdown& dropdownToControl, juce::AudioParameterChoice& parameter,
                                    juce::UndoManager* undoManager, juce::StringArray choiceHelpTexts)
    : dropdown (dropdownToControl),
      param (parameter),
      helpTexts (std::move (choiceHelpTexts)),
      attachment (parameter, [this] (float) { parameterChanged(); }, undoManager)
{
    dropdown.getText = [this] { return param.choices[param.getIndex()]; };
    dropdown.getIndex = [this] { return param.getIndex(); };
    dropdown.getCount = [this] { return param.choices.size(); };
    dropdown.setIndex = [this] (int i) { attachment.setValueAsCompleteGesture (static_cast<float> (i)); };
    dropdown.fillMenu = [this] (juce::PopupMenu& menu) { fillMenu (menu); };
    dropdown.setTitle (param.getName (maxTitleLength));

    attachment.sendInitialUpdate();
}

ChoiceAttachment::~ChoiceAttachment()
{
    // The dropdown outlives this attachment; its functions must not call into it afterwards.
    dropdown.getText = nullptr;
    dropdown.getIndex = nullptr;
    dropdown.getCount = nullptr;
    dropdown.setIndex = nullptr;
    dropdown.fillMenu = nullptr;
}

void ChoiceAttachment::parameterChanged()
{
    dropdown.repaint();

    // Any change (host, undo, preset) brings the help line to the choice now shown.
    if (const auto index = param.getIndex(); juce::isPositiveAndBelow (index, helpTexts.size()))
        setHelpText (dropdown, helpTexts[index]);
}

void ChoiceAttachment::fillMenu (juce::PopupMenu& menu)
{
    const auto current = param.getIndex();

    for (int i = 0; i < param.choices.size(); ++i)
    {
        // A menu closed after the dropdown is gone does nothing; one closed after only this attachment went finds
        // the dropdown's setIndex cleared.
        menu.addItem (param.choices[i], true, i == current,
                      [safe = juce::Component::SafePointer<GlassDropdown> (&dropdown), i]
                      {
                          if (safe != nullptr && safe->setIndex)
                              safe->setIndex (i);
                      });
    }
}
} // namespace corvel::mirel
