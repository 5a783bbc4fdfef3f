#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvel
{
class CorvelProcessor;

/** The panel that drops down under the header's preset group: search, the grouped preset list and the preset
    keys. The header owns it and deletes it through onClose, never inside the browser's own callbacks.

    This is the panel's frame only: it takes its place under the header and draws nothing yet.
*/
class PresetBrowser : public juce::Component
{
public:
    PresetBrowser (CorvelProcessor& processor, juce::Component& anchor);
    ~PresetBrowser() override;

    std::function<void()> onClose;
    std::function<void()> onSave;
    std::function<void (int)> onRename;

private:
    CorvelProcessor& processor;
    juce::Component& anchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace corvel
