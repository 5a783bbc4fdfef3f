#pragma once

#include "framework/ui/controls/IconButton.h"
#include "framework/ui/look/Theme.h"
#include "framework/ui/controls/ToggleChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvel
{
class CorvelProcessor;
class PresetBrowser;

/** The top strip of every editor: the brand block, the preset group centred in the bar (previous, the preset
    field, next, save), and at the right undo, redo, the A/B chips, copy and the settings button.

    It mirrors three broadcasters of the processor (the preset manager, the undo manager and the A/B store) and
    owns what drops from it: the preset browser, the settings menu and the save and rename prompts.
*/
class HeaderBar final : public juce::Component,
                        public juce::ChangeListener,
                        private juce::Timer
{
public:
    HeaderBar (CorvelProcessor& processor, const juce::String& shortName);
    ~HeaderBar() override;

    /** The refresh of the preset field, undo/redo and the A/B chips. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Opens the preset browser under the preset group, or closes it when it is open. */
    void showPresetBrowser (const juce::String& initialSearch);

    /** The rename prompt for a user preset of the manager's list. */
    void showRenameDialog (int entryIndex);

    std::function<void (float)> onInterfaceSizeChosen;
    std::function<void (juce::PopupMenu&)> addSettingsMenuItems;
    std::function<void (Skin)> onSkinChosen;

    /** The field that shows the loaded preset's name and its edited mark. */
    class PresetField final : public juce::Component
    {
    public:
        PresetField();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** The name as drawn in a given width: the longest prefix that fits with "...". */
        static juce::String elide (const juce::String& name, const juce::Font& font, float availableWidth);

        std::function<void()> onClick;
        juce::String name;
        bool edited = false;
        bool hover = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetField)
    };

    // Read by the editor's tests and by the product editor's layout checks.
    PresetField& getPresetField() noexcept { return *presetField; }
    IconButton& getPreviousButton() noexcept { return previousButton; }
    IconButton& getNextButton() noexcept { return nextButton; }
    IconButton& getSaveButton() noexcept { return saveButton; }
    IconButton& getUndoButton() noexcept { return undoButton; }
    IconButton& getRedoButton() noexcept { return redoButton; }
    ToggleChip& getChipA() noexcept { return chipA; }
    ToggleChip& getChipB() noexcept { return chipB; }
    IconButton& getCopyButton() noexcept { return copyButton; }
    IconButton& getSettingsButton() noexcept { return settingsButton; }
    PresetBrowser* getBrowser() const noexcept { return browser.get(); }
    juce::AlertWindow* getPrompt() const noexcept { return prompt.get(); }
    /** The open prompt's name field, or nothing. */
    juce::TextEditor* getPromptField() const;
    juce::AlertWindow* getNotice() const noexcept { return notice.get(); }
    juce::Rectangle<int> getBrandArea() const noexcept { return brandArea; }

    /** The settings button's help line, naming what the settings menu holds in this process and product. */
    juce::String settingsHelpText();

    /** The settings menu as it would be shown; showSettingsMenu shows exactly this. */
    juce::PopupMenu buildSettingsMenu();

    /** The preset group: the union of the preset field, the previous button and the save button. */
    juce::Rectangle<int> presetGroupBounds() const;

    /** Tells the user that a preset operation failed, in a short alert over the editor (held in `notice`). */
    void showFailure (const juce::String& title, const juce::String& message);

    /** The save prompt; public so the preset browser's "Save..." key can reach it. */
    void showSaveDialog();

    /** Shows the settings menu under the settings button; the result is handled asynchronously. */
    void showSettingsMenu();

    /** The modal text prompt; onOk receives the trimmed text when the user confirms a non-empty one. */
    void showTextPrompt (const juce::String& title, const juce::String& initialText, const juce::String& okText,
                         std::function<void (const juce::String&)> onOk);

    /** The instrument skin's title size: the largest from 26 down to 17 at which the title fits the width. */
    static float instrumentTitleSize (int availableWidth, const juce::String& title);

    /** The interface sizes the settings menu offers, as scale factors of the base size. */
    static constexpr float interfaceSizes[] { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

private:
    void timerCallback() override;

    void paintMirel (juce::Graphics&);
    void paintInstrument (juce::Graphics&);
    void paintStudio (juce::Graphics&);
    void decodeLogoOnce();
    void saveUserPreset (const juce::String& name);
    void writeUserPreset (const juce::String& name);
    void renameUserPreset (int entryIndex, const juce::String& name);
    void waitForPromptAnswer (juce::AlertWindow& window, bool takeFocus,
                              std::function<void (const juce::String&)> onOk);

    /** A short modal alert over the editor, held in `notice`; with a cancel text it asks (1 = OK, 0 = cancel). */
    void showAlert (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                    const juce::String& okText, const juce::String& cancelText, std::function<void (int)> onResult);

    CorvelProcessor& processor;
    juce::String shortName;
    std::unique_ptr<PresetField> presetField;
    IconButton previousButton, nextButton, saveButton, undoButton, redoButton;
    ToggleChip chipA, chipB;
    IconButton copyButton, settingsButton;
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<juce::AlertWindow> prompt;
    juce::Rectangle<int> brandArea;
    juce::Image logo;
    bool logoLoaded = false;
    std::unique_ptr<juce::AlertWindow> notice; // the open failure alert or question, owned like the prompt

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace corvel
